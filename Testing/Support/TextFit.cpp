#include "TextFit.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemDelegate>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QStyleOptionTab>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextDocument>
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
// reached through these views of the same objects.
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
// window. Content scrolled out of a scroll area is not hidden: the user
// scrolls to it.
int HiddenWidth(const QWidget* widget)
{
    QRect seen = widget->rect();
    QPoint offset;
    const QWidget* child = widget;
    for (const QWidget* parent = widget->parentWidget(); parent && !child->isWindow();
         parent = parent->parentWidget()) {
        offset += child->pos();
        const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        if (area && area->viewport() == parent)
            break;
        seen &= parent->rect().translated(-offset);
        child = parent;
    }
    return seen.isEmpty() ? widget->width() : widget->width() - seen.width();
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
        const QRect contents = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                              -label->margin());
        const int room = contents.width() - qMax(0, label->indent()) - HiddenWidth(label);
        if (label->wordWrap()) {
            const int needs = label->heightForWidth(label->width());
            if (needs > label->height() + kSlack)
                clipped << QStringLiteral("%1: \"%2\" wraps to %3 px high, has %4")
                               .arg(PathOf(label), text)
                               .arg(needs)
                               .arg(label->height());
            return;
        }
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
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

    template <class View, class Button>
    void CheckableButton(Button* button, QStyle::SubElement contents)
    {
        QStyleOptionButton option;
        static_cast<View*>(button)->initStyleOption(&option);
        const QRect rect = button->style()->subElementRect(contents, &option, button);
        Width(button, button->text(), button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width(),
              rect.width() - HiddenWidth(button));
    }

    void PushButton(QPushButton* button)
    {
        QStyleOptionButton option;
        static_cast<PushButtonView*>(button)->initStyleOption(&option);
        QRect rect = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        int room = rect.width() - HiddenWidth(button);
        if (!option.icon.isNull())
            room -= option.iconSize.width() + 4;
        if (option.features & QStyleOptionButton::HasMenu)
            room -= button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
        Width(button, button->text(), button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width(), room);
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
            static_cast<TabBarView*>(bar)->initStyleOption(&option, i);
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
            static_cast<HeaderView*>(header)->initStyleOption(&option);
            option.rect = section;
            option.section = logical;
            option.text = text;
            option.icon = qvariant_cast<QIcon>(model->headerData(logical, header->orientation(), Qt::DecorationRole));
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical)
                option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder
                                           ? QStyleOptionHeader::SortDown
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
                QStyleOptionViewItem option = static_cast<ItemViewView*>(view)->viewOptions();
                option.rect = cell;
                const QSize needs = delegate->sizeHint(option, index);
                const QString part = QStringLiteral("row %1, column %2").arg(row).arg(column);
                if (needs.height() > cell.height() + kSlack)
                    clipped << QStringLiteral("%1 [%2]: \"%3\" needs %4 px high, has %5")
                                   .arg(PathOf(view), part, text)
                                   .arg(needs.height())
                                   .arg(cell.height());
                else
                    Width(view, text, needs.width(), cell.width(), part);
            }
        }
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
        else if (auto* view = qobject_cast<QAbstractItemView*>(widget))
            Cells(view);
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
    for (QWidget* widget : std::as_const(widgets)) {
        if (widget != root && !widget->isVisibleTo(root))
            continue;
        if (widget->width() <= 0 || widget->height() <= 0 || HiddenWidth(widget) >= widget->width())
            continue;
        walk.Visit(widget);
    }
    return walk.clipped;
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
