#include "TextFit.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemDelegate>
#include <QLabel>
#include <QMovie>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QStyleOptionTab>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QtMath>

#include <typeinfo>

namespace TestKit {
namespace {

// Measuring and drawing can differ by a pixel (hinting, rounded advances):
// a text this much wider than its room shows no cut a reader sees.
constexpr int kSlack = 2;
const QChar kEllipsis(0x2026);

// The style options Qt's widgets fill for their own painting; protected, so
// reached through member pointers these classes make public. A cast of the
// widget to one of them would claim a type the object does not have (the
// sanitized build's type check stops the test there).
struct PushButtonView : QPushButton {
    using QPushButton::initStyleOption;
};
struct CheckBoxView : QCheckBox {
    using QCheckBox::initStyleOption;
};
struct RadioButtonView : QRadioButton {
    using QRadioButton::initStyleOption;
};
struct TabBarView : QTabBar {
    using QTabBar::initStyleOption;
};
struct HeaderView : QHeaderView {
    using QHeaderView::initStyleOption;
};
struct ItemViewView : QAbstractItemView {
    using QAbstractItemView::viewOptions;
};
struct ComboBoxView : QComboBox {
    using QComboBox::initStyleOption;
};

QString PathOf(const QWidget* widget)
{
    QStringList names{widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                     : widget->objectName()};
    int named = 0;
    for (const QWidget* w = widget->parentWidget(); w && named < 3; w = w->parentWidget()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        names.prepend(w->objectName());
        ++named;
    }
    return names.join(QLatin1Char('/'));
}

// How much of `widget`'s width the edges of its ancestors hide, up to its
// window. Content scrolled out of a scroll area is not hidden when the user
// can scroll across to it.
int HiddenWidth(const QWidget* widget)
{
    QRect seen = widget->rect();
    QPoint offset;
    const QWidget* child = widget;
    for (const QWidget* parent = widget->parentWidget(); parent && !child->isWindow();
         parent = parent->parentWidget()) {
        offset += child->pos();
        const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        if (area && area->viewport() == parent) {
            // Rows scrolled out of sight are reached by scrolling down; what
            // runs past the right edge only with a bar to scroll across.
            const QScrollBar* across = area->horizontalScrollBar();
            if (!across->isVisibleTo(area) || across->maximum() <= across->minimum()) {
                const QRect edges = parent->rect().translated(-offset);
                seen &= QRect(edges.left(), seen.top(), edges.width(), seen.height());
            }
            break;
        }
        seen &= parent->rect().translated(-offset);
        child = parent;
    }
    return seen.isEmpty() ? widget->width() : widget->width() - seen.width();
}

// Calls `name`, or its camelCase spelling, an invokable list of the widget
// (modules name their methods either way); empty when it has neither.
QVariantList Declared(QWidget* widget, const char* name)
{
    QByteArray method(name);
    if (widget->metaObject()->indexOfMethod(method + "()") < 0)
        method[0] = QChar::toLower(uchar(method[0]));
    QVariantList list;
    if (widget->metaObject()->indexOfMethod(method + "()") >= 0)
        QMetaObject::invokeMethod(widget, method.constData(), Q_RETURN_ARG(QVariantList, list));
    return list;
}

// What a widget shows in `root`'s coordinates, cut to the edges of its
// ancestors up to root.
QRect Seen(const QWidget* widget, const QRect& part, const QWidget* root)
{
    QRect seen = part.translated(widget->mapTo(root, QPoint()));
    for (const QWidget* w = widget; w && w != root; w = w->parentWidget())
        seen &= QRect(w->mapTo(root, QPoint()), w->size());
    return seen;
}

// Where a widget's text and pictures lie, in the widget's own coordinates.
struct Ink {
    const QWidget* widget;
    QString text; // empty for a picture
    QRect rect;
};

QRect LabelContents(const QLabel* label)
{
    return label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
}

void InkOf(QWidget* widget, QList<Ink>& texts, QList<Ink>& pictures)
{
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QRect contents = LabelContents(label);
        const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
        // A banner the page lays over a text on purpose ("overlay" set).
        if ((!pixmap.isNull() || label->movie()) && label->property("overlay").toBool())
            return;
        if (!pixmap.isNull() || label->movie()) {
            const QSize size =
                label->movie() ? label->movie()->currentPixmap().size() : pixmap.size() / pixmap.devicePixelRatio();
            pictures << Ink{label,
                            {},
                            label->hasScaledContents()
                                ? contents
                                : QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, contents)};
        } else if (!label->text().isEmpty()) {
            QSize size = label->fontMetrics().size(0, label->text());
            if (label->wordWrap())
                size = QSize(contents.width(), label->heightForWidth(label->width()));
            else if (label->textFormat() == Qt::RichText ||
                     (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
                QTextDocument document;
                document.setDefaultFont(label->font());
                document.setDocumentMargin(0);
                document.setHtml(label->text());
                size = QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
            }
            texts << Ink{label, label->text(),
                         QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                             size.boundedTo(contents.size()), contents)};
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        auto* tool = qobject_cast<QToolButton*>(button);
        const bool iconOnly = button->text().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly);
        if (iconOnly) {
            if (!button->icon().isNull())
                pictures << Ink{button,
                                {},
                                QStyle::alignedRect(button->layoutDirection(), Qt::AlignCenter,
                                                    button->iconSize().boundedTo(button->size()), button->rect())};
            return;
        }
        const QSize size = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).boundedTo(button->size());
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect contents = button->style()->subElementRect(
                qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                &option, button);
            texts << Ink{button, button->text(),
                         QStyle::alignedRect(button->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter,
                                             size.boundedTo(contents.size()), contents)};
            return;
        }
        // Qt centres icon and text together: the text sits half the icon
        // to the right.
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        texts << Ink{button, button->text(),
                     QStyle::alignedRect(button->layoutDirection(), Qt::AlignCenter, size, button->rect())
                         .translated(icon / 2, 0)};
    }
    // A widget that paints pictures itself tells where, through invokable
    // PaintedPictureRects() or paintedPictureRects(): QRect values in its
    // own coordinates.
    for (const QVariant& rect : Declared(widget, "PaintedPictureRects"))
        pictures << Ink{widget, {}, rect.toRect()};
}

// A widget that paints texts itself tells what and where through invokable
// PaintedTexts(): maps of "text", "font" and "baseline" (the point given to
// QPainter::drawText), the painter's "transform" and the "clip" polygon it
// paints in (both optional). The ink of each text must lie inside the clip,
// or the widget.
QStringList CutPaintedTexts(QWidget* widget)
{
    QStringList cut;
    for (const QVariant& entry : Declared(widget, "PaintedTexts")) {
        const QVariantMap text = entry.toMap();
        const QString words = text.value("text").toString();
        const QFontMetricsF metrics(qvariant_cast<QFont>(text.value("font")));
        const QRectF ink = metrics.tightBoundingRect(words).translated(text.value("baseline").toPointF());
        const QPolygonF shown = qvariant_cast<QTransform>(text.value("transform")).map(QPolygonF(ink));
        QPolygonF clip = qvariant_cast<QPolygonF>(text.value("clip"));
        if (clip.isEmpty())
            clip = QPolygonF(QRectF(widget->rect()));
        QPainterPath inside;
        inside.addPolygon(clip);
        QPainterPath drawn;
        drawn.addPolygon(shown);
        if (!inside.contains(drawn))
            cut << QStringLiteral("%1 [painted]: \"%2\" runs past the edge it is painted in, at (%3, %4) to (%5, %6)")
                       .arg(PathOf(widget), words)
                       .arg(shown.boundingRect().left(), 0, 'f', 1)
                       .arg(shown.boundingRect().top(), 0, 'f', 1)
                       .arg(shown.boundingRect().right(), 0, 'f', 1)
                       .arg(shown.boundingRect().bottom(), 0, 'f', 1);
    }
    return cut;
}

bool Within(const QWidget* widget, const QWidget* ancestor)
{
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

// One line per text that a picture of another widget covers: an icon, a
// label's picture or a painted one. A label's picture behind the widgets
// inside it is their background.
QStringList CoveredTexts(QWidget* root, const QList<QWidget*>& widgets)
{
    QList<Ink> texts;
    QList<Ink> pictures;
    for (QWidget* widget : widgets)
        InkOf(widget, texts, pictures);
    QStringList covered;
    for (const Ink& text : std::as_const(texts)) {
        const QRect t = Seen(text.widget, text.rect, root);
        for (const Ink& picture : std::as_const(pictures)) {
            if (picture.widget == text.widget ||
                (qobject_cast<const QLabel*>(picture.widget) && Within(text.widget, picture.widget)))
                continue;
            const QRect over = t & Seen(picture.widget, picture.rect, root);
            if (over.width() > kSlack && over.height() > kSlack)
                covered << QStringLiteral("%1: \"%2\" lies under a picture of %3 (%4 × %5 px)")
                               .arg(PathOf(text.widget), text.text, PathOf(picture.widget))
                               .arg(over.width())
                               .arg(over.height());
        }
    }
    return covered;
}

class Walk {
public:
    QStringList clipped;

    void Report(const QWidget* widget, const QString& text, int needs, int has, const QString& part = {})
    {
        clipped << QStringLiteral("%1%2: \"%3\" needs %4 px, has %5")
                       .arg(PathOf(widget), part.isEmpty() ? QString() : QStringLiteral(" [") + part + QLatin1Char(']'),
                            text)
                       .arg(needs)
                       .arg(has);
    }
    void Width(const QWidget* widget, const QString& text, int needs, int has, const QString& part = {})
    {
        if (!text.isEmpty() && needs > has + kSlack)
            Report(widget, text, needs, has, part);
    }

    void Label(QLabel* label)
    {
        const QString text = label->text();
        if (text.isEmpty() || text.contains(kEllipsis) || !label->pixmap(Qt::ReturnByValue).isNull() || label->movie())
            return;
        const QRect contents =
            label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        const int room = contents.width() - qMax(0, label->indent()) - HiddenWidth(label);
        if (label->wordWrap()) {
            WrappedLines(label, contents.width() - qMax(0, label->indent()), room);
            const int needs = label->heightForWidth(label->width());
            if (needs > label->height() + kSlack)
                clipped << QStringLiteral("%1: \"%2\" wraps to %3 px high, has %4")
                               .arg(PathOf(label), text)
                               .arg(needs)
                               .arg(label->height());
            return;
        }
        const bool rich =
            label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        int needs = 0;
        if (rich) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(text);
            needs = qCeil(document.idealWidth());
        } else {
            needs = label->fontMetrics().size(0, text).width();
        }
        Width(label, text, needs, room);
    }

    // A wrapped label breaks lines between words only (and at zero-width
    // spaces): a word wider than the label, a path or an address, runs past
    // its edge. Laid out as the label lays it out, in `width`, each line must
    // fit the `room` the label shows.
    void WrappedLines(QLabel* label, int width, int room)
    {
        const QString text = label->text();
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        QTextOption option = document.defaultTextOption();
        option.setWrapMode(QTextOption::WordWrap);
        document.setDefaultTextOption(option);
        const bool rich =
            label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (rich)
            document.setHtml(text);
        else
            document.setPlainText(text);
        document.setTextWidth(width);
        // The document lays its blocks out when asked for its size.
        document.size();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QTextLayout* layout = block.layout();
            for (int i = 0; layout && i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const QString words = block.text().mid(line.textStart(), line.textLength()).trimmed();
                Width(label, words, qCeil(line.naturalTextWidth()), room, QStringLiteral("wrapped"));
            }
        }
    }

    template <class View, class Button>
    void CheckableButton(Button* button, QStyle::SubElement contents)
    {
        QStyleOptionButton option;
        (button->*&View::initStyleOption)(&option);
        const QRect rect = button->style()->subElementRect(contents, &option, button);
        Width(button, button->text(), button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width(),
              rect.width() - HiddenWidth(button));
    }

    void PushButton(QPushButton* button)
    {
        QStyleOptionButton option;
        (button->*&PushButtonView::initStyleOption)(&option);
        QRect rect = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        int room = rect.width() - HiddenWidth(button);
        if (!option.icon.isNull())
            room -= option.iconSize.width() + 4;
        if (option.features & QStyleOptionButton::HasMenu)
            room -= button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
        Width(button, button->text(), button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width(), room);
        // The line as Qt lays it out, with the fonts that stand in for
        // glyphs the button's font lacks, is centred in the contents: taller
        // than they are, its glyphs reach into the border.
        const int line = LineHeight(button->text(), button->font());
        if (!button->text().isEmpty() && line > rect.height() + kSlack)
            clipped << QStringLiteral("%1: \"%2\" needs %3 px high, has %4")
                           .arg(PathOf(button), button->text())
                           .arg(line)
                           .arg(rect.height());
    }

    static int LineHeight(const QString& text, const QFont& font)
    {
        QTextLayout layout(text, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        return line.isValid() ? qCeil(line.height()) : 0;
    }

    void ToolButton(QToolButton* button)
    {
        const bool textShown = button->toolButtonStyle() != Qt::ToolButtonIconOnly || button->icon().isNull();
        if (!textShown)
            return;
        // The size hint holds the text with a space either side, the icon
        // and the sheet's padding: what the button needs, less the spaces.
        const int spaces = 2 * button->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        Width(button, button->text(), button->sizeHint().width() - spaces, button->width() - HiddenWidth(button));
    }

    void TabBar(QTabBar* bar)
    {
        if (bar->elideMode() != Qt::ElideNone)
            return;
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i) || bar->tabText(i).isEmpty())
                continue;
            QStyleOptionTab option;
            (bar->*&TabBarView::initStyleOption)(&option, i);
            const QRect text = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
            const int needs = bar->fontMetrics().size(Qt::TextShowMnemonic, bar->tabText(i)).width();
            Width(bar, bar->tabText(i), needs, text.width(), QStringLiteral("tab %1").arg(i));
        }
    }

    // A header that paints its titles itself, not from the model, tells what
    // it paints through invokable SectionTitle, SectionTitleFont and
    // SectionTitleRect (viewport coordinates) of a logical section.
    bool PaintedTitles(QHeaderView* header)
    {
        const QMetaObject* meta = header->metaObject();
        if (meta->indexOfMethod("SectionTitle(int)") < 0 || meta->indexOfMethod("SectionTitleFont(int)") < 0 ||
            meta->indexOfMethod("SectionTitleRect(int)") < 0)
            return false;
        const QRect viewport = header->viewport()->rect();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0)
                continue;
            QString text;
            QFont font;
            QRect rect;
            QMetaObject::invokeMethod(header, "SectionTitle", Q_RETURN_ARG(QString, text), Q_ARG(int, logical));
            QMetaObject::invokeMethod(header, "SectionTitleFont", Q_RETURN_ARG(QFont, font), Q_ARG(int, logical));
            QMetaObject::invokeMethod(header, "SectionTitleRect", Q_RETURN_ARG(QRect, rect), Q_ARG(int, logical));
            if (text.isEmpty() || text.contains(kEllipsis) || !viewport.intersects(rect))
                continue;
            Width(header, text, QFontMetrics(font).horizontalAdvance(text), rect.width(),
                  QStringLiteral("section %1").arg(logical));
        }
        return true;
    }

    void Header(QHeaderView* header)
    {
        if (PaintedTitles(header))
            return;
        QAbstractItemModel* model = header->model();
        if (!model)
            return;
        const QRect viewport = header->viewport()->rect();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0)
                continue;
            const QString text = model->headerData(logical, header->orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty() || text.contains(kEllipsis))
                continue;
            const int position = header->sectionViewportPosition(logical);
            const QRect section = header->orientation() == Qt::Horizontal
                                      ? QRect(position, 0, header->sectionSize(logical), viewport.height())
                                      : QRect(0, position, viewport.width(), header->sectionSize(logical));
            if (!viewport.intersects(section))
                continue;
            QStyleOptionHeader option;
            (header->*&HeaderView::initStyleOption)(&option);
            option.rect = section;
            option.section = logical;
            option.text = text;
            option.icon = qvariant_cast<QIcon>(model->headerData(logical, header->orientation(), Qt::DecorationRole));
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical)
                option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                                          : QStyleOptionHeader::SortUp;
            int room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
            if (!option.icon.isNull())
                room -= header->style()->pixelMetric(QStyle::PM_SmallIconSize, &option, header) +
                        header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
            Width(header, text, header->fontMetrics().horizontalAdvance(text), room,
                  QStringLiteral("section %1").arg(logical));
        }
    }

    // Cells drawn by Qt's own delegates, which elide a long text: cut is
    // fine when the whole text is the cell's tool tip.
    void Cells(QAbstractItemView* view)
    {
        QAbstractItemModel* model = view->model();
        QAbstractItemDelegate* delegate = view->itemDelegate();
        if (!model || !delegate ||
            (typeid(*delegate) != typeid(QStyledItemDelegate) && typeid(*delegate) != typeid(QItemDelegate)))
            return;
        const QRect viewport = view->viewport()->rect();
        // A cell running past the view's right edge is cut there unless the
        // user can scroll across.
        const QScrollBar* across = view->horizontalScrollBar();
        const bool scrollsAcross = across->isVisibleTo(view) && across->maximum() > across->minimum();
        const int rows = qMin(model->rowCount(view->rootIndex()), 500);
        const int columns = model->columnCount(view->rootIndex());
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const QModelIndex index = model->index(row, column, view->rootIndex());
                const QRect cell = view->visualRect(index);
                if (!cell.isValid() || !viewport.intersects(cell) || view->indexWidget(index) ||
                    view->itemDelegate(index) != delegate)
                    continue;
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty() || text.contains(kEllipsis) || index.data(Qt::ToolTipRole).toString() == text)
                    continue;
                // A view that wraps words lays the text out in the cell's
                // width: then it is cut when its lines need more height.
                QStyleOptionViewItem option = (view->*&ItemViewView::viewOptions)();
                option.rect = cell;
                const QSize needs = delegate->sizeHint(option, index);
                const QString part = QStringLiteral("row %1, column %2").arg(row).arg(column);
                if (needs.height() > cell.height() + kSlack)
                    clipped << QStringLiteral("%1 [%2]: \"%3\" needs %4 px high, has %5")
                                   .arg(PathOf(view), part, text)
                                   .arg(needs.height())
                                   .arg(cell.height());
                else
                    Width(view, text, needs.width(), scrollsAcross ? cell.width() : (cell & viewport).width(), part);
            }
        }
    }

    // The current text of a combo box that the user cannot type into, in
    // the edit field its style leaves beside the arrow (and the icon).
    void ComboBox(QComboBox* box)
    {
        if (box->isEditable())
            return;
        const QString text = box->currentText();
        if (text.isEmpty() || text.contains(kEllipsis))
            return;
        QStyleOptionComboBox option;
        (box->*&ComboBoxView::initStyleOption)(&option);
        int room =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
        if (!option.currentIcon.isNull())
            room -= option.iconSize.width() + 4;
        Width(box, text, box->fontMetrics().horizontalAdvance(text), room - HiddenWidth(box));
    }

    // The last row of a view must be seen whole, or the view must offer a
    // scroll bar to reach it.
    void LastRow(QAbstractItemView* view)
    {
        QAbstractItemModel* model = view->model();
        if (!model)
            return;
        const int rows = model->rowCount(view->rootIndex());
        const int columns = model->columnCount(view->rootIndex());
        if (rows <= 0 || columns <= 0)
            return;
        const QScrollBar* bar = view->verticalScrollBar();
        if (bar->isVisibleTo(view) && bar->maximum() > bar->minimum())
            return;
        QRect last;
        for (int column = 0; column < columns; ++column)
            last |= view->visualRect(model->index(rows - 1, column, view->rootIndex()));
        const int shown = view->viewport()->height();
        if (last.isValid() && last.bottom() + 1 > shown + kSlack)
            clipped << QStringLiteral("%1 [row %2]: last row ends at %3 px, the view shows %4 px and no scroll bar")
                           .arg(PathOf(view))
                           .arg(rows - 1)
                           .arg(last.bottom() + 1)
                           .arg(shown);
    }

    void Visit(QWidget* widget)
    {
        if (auto* label = qobject_cast<QLabel*>(widget))
            Label(label);
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            PushButton(button);
        else if (auto* box = qobject_cast<QCheckBox*>(widget))
            CheckableButton<CheckBoxView>(box, QStyle::SE_CheckBoxContents);
        else if (auto* radio = qobject_cast<QRadioButton*>(widget))
            CheckableButton<RadioButtonView>(radio, QStyle::SE_RadioButtonContents);
        else if (auto* tool = qobject_cast<QToolButton*>(widget))
            ToolButton(tool);
        else if (auto* bar = qobject_cast<QTabBar*>(widget))
            TabBar(bar);
        else if (auto* header = qobject_cast<QHeaderView*>(widget))
            Header(header);
        else if (auto* box = qobject_cast<QComboBox*>(widget))
            ComboBox(box);
        else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            Cells(view);
            LastRow(view);
        }
    }
};

} // namespace

QStringList ClippedTexts(QWidget* root)
{
    Walk walk;
    if (!root)
        return walk.clipped;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    QList<QWidget*> shown;
    for (QWidget* widget : std::as_const(widgets)) {
        if (widget != root && !widget->isVisibleTo(root))
            continue;
        if (widget->width() <= 0 || widget->height() <= 0 || HiddenWidth(widget) >= widget->width())
            continue;
        walk.Visit(widget);
        walk.clipped += CutPaintedTexts(widget);
        shown << widget;
    }
    return walk.clipped + CoveredTexts(root, shown);
}

void SettleLayouts(QWidget* root)
{
    if (!root)
        return;
    // An answered layout request posts the next one to the parent, and Qt
    // keeps events posted while it delivers for its next pass: one pass per
    // level of the window's widget tree.
    QWidget* window = root->window();
    int depth = 0;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        int level = 0;
        for (const QWidget* w = widget; w && w != window; w = w->parentWidget())
            ++level;
        depth = qMax(depth, level);
    }
    for (int pass = 0; pass <= depth; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void ExpectTextsFit(QWidget* root, const QString& what)
{
    SettleLayouts(root);
    const QStringList clipped = ClippedTexts(root);
    EXPECT_TRUE(clipped.isEmpty()) << what.toStdString() << ": texts cut short:\n  "
                                   << clipped.join(QStringLiteral("\n  ")).toStdString();
}

} // namespace TestKit
