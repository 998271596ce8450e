#include "Contrast.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <QtMath>

#include <algorithm>

namespace TestKit {
namespace {

// Rows of an item view looked at: enough to see every style a view gives its
// cells, few enough to keep a walk of many pages fast.
constexpr int kViewRows = 6;
// Pixels at a rectangle's edge belong to borders and rounded corners.
constexpr int kEdge = 2;

double Channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour)
{
    return 0.2126 * Channel(colour.red()) + 0.7152 * Channel(colour.green()) + 0.0722 * Channel(colour.blue());
}

// Pixels of a translucent window as they show over a dark desktop: the
// premultiplied picture holds exactly that.
QColor Shown(const QImage& premultiplied, int x, int y)
{
    const QRgb p = premultiplied.pixel(x, y);
    return QColor(qRed(p), qGreen(p), qBlue(p));
}

struct Sample {
    QColor background;
    QColor text;
    bool empty = true;
};

Sample SampleRect(const QImage& shot, QRect rect)
{
    rect = rect.adjusted(kEdge, kEdge, -kEdge, -kEdge).intersected(shot.rect());
    Sample sample;
    if (rect.width() < 2 || rect.height() < 2)
        return sample;
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[Shown(shot, x, y).rgb()];
    }
    QRgb mode = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            mode = it.key();
        }
    }
    sample.background = QColor(mode);
    double best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = ContrastRatio(QColor(it.key()), sample.background);
        if (ratio > best) {
            best = ratio;
            sample.text = QColor(it.key());
        }
    }
    sample.empty = false;
    return sample;
}

QString PathOf(const QWidget* widget)
{
    QStringList names;
    int named = 0;
    for (const QWidget* w = widget; w && named < 4; w = w->parentWidget()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        names.prepend(w->objectName());
        ++named;
    }
    if (names.isEmpty() || names.last() != widget->objectName())
        names.append(QString::fromLatin1(widget->metaObject()->className()));
    return names.join(QLatin1Char('/'));
}

class Walk {
public:
    Walk(QWidget* root, const QImage& shot, double minimum)
        : root(root)
        , shot(shot.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        , minimum(minimum)
    {
    }

    QStringList Run()
    {
        Widget(root);
        const auto children = root->findChildren<QWidget*>();
        for (QWidget* child : children)
            Widget(child);
        return failures;
    }

private:
    // Visible in the picture of root: shown up to root, inside root's window.
    bool Shown(QWidget* widget) const
    {
        return widget->isVisibleTo(root) && (widget == root || widget->window() == root->window())
            && widget->isEnabled();
    }

    QRect InShot(QWidget* widget, const QRect& rect) const
    {
        return rect.translated(widget == root ? QPoint() : widget->mapTo(root, QPoint()));
    }

    void Check(QWidget* widget, const QString& text, const QRect& rect, const QColor* paletteText = nullptr)
    {
        if (text.trimmed().isEmpty())
            return;
        // Only what is on the screen: not what a scroll area or a parent's
        // edge hides, nor what a sibling covers.
        const QRect seen = widget->isVisible() ? rect.intersected(widget->visibleRegion().boundingRect()) : rect;
        if (seen.isEmpty())
            return;
        Sample sample = SampleRect(shot, InShot(widget, seen));
        if (sample.empty)
            return;
        if (paletteText)
            sample.text = *paletteText;
        const double ratio = ContrastRatio(sample.text, sample.background);
        if (ratio + 1e-9 >= minimum)
            return;
        failures << QStringLiteral("%1 \"%2\": %3 on %4, ratio %5")
                        .arg(PathOf(widget), text.left(40), sample.text.name(), sample.background.name())
                        .arg(ratio, 0, 'f', 2);
    }

    void Widget(QWidget* widget)
    {
        if (!Shown(widget))
            return;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // Only texts: a label that shows a picture or a movie has no text colour.
            if (label->pixmap(Qt::ReturnByValue).isNull() && !label->movie())
                Check(label, label->text(), label->contentsRect());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->icon().isNull()) {
                Check(button, button->text(), button->rect());
            } else {
                const QColor text = button->palette().color(button->foregroundRole());
                Check(button, button->text(), button->rect(), &text);
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            Check(edit, edit->text().isEmpty() ? edit->placeholderText() : edit->displayText(), edit->rect());
        } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            Header(header);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            View(view);
        }
    }

    void Header(QHeaderView* header)
    {
        if (!header->model())
            return;
        const int count = header->count();
        for (int logical = 0; logical < count; ++logical) {
            if (header->isSectionHidden(logical))
                continue;
            const int at = header->sectionViewportPosition(logical);
            const int size = header->sectionSize(logical);
            const QRect rect = header->orientation() == Qt::Horizontal ? QRect(at, 0, size, header->height())
                                                                       : QRect(0, at, header->width(), size);
            if (!header->viewport()->rect().intersects(rect))
                continue;
            const QString text = header->model()->headerData(logical, header->orientation()).toString();
            Check(header->viewport(), text, rect);
        }
    }

    void View(QAbstractItemView* view)
    {
        QAbstractItemModel* model = view->model();
        if (!model)
            return;
        const QModelIndex parent = view->rootIndex();
        const int rows = std::min(model->rowCount(parent), kViewRows);
        const int columns = model->columnCount(parent);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const QModelIndex index = model->index(row, column, parent);
                // A cell showing a widget of its own is checked as that widget.
                if (view->indexWidget(index))
                    continue;
                const QRect rect = view->visualRect(index);
                if (!rect.isValid() || !view->viewport()->rect().contains(rect.center()))
                    continue;
                // An icon beside the text can only raise the measure: a cell
                // whose text vanishes next to a vivid icon goes unseen here.
                Check(view->viewport(), index.data(Qt::DisplayRole).toString(), rect);
            }
        }
    }

    QWidget* root;
    QImage shot;
    double minimum;
    QStringList failures;
};

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QStringList LowContrastTexts(QWidget* root, const QImage& shot, double minimum)
{
    if (root == nullptr)
        return {QStringLiteral("no widget")};
    const QImage picture = shot.isNull() ? root->grab().toImage() : shot;
    if (picture.isNull())
        return {QStringLiteral("nothing grabbed")};
    return Walk(root, picture, minimum).Run();
}

void ExpectReadable(QWidget* root, const QString& what, const QImage& shot, double minimum)
{
    const QStringList low = LowContrastTexts(root, shot, minimum);
    EXPECT_TRUE(low.isEmpty()) << what.toStdString() << ": texts hard to read against their background:\n  "
                               << low.join(QStringLiteral("\n  ")).toStdString();
}

} // namespace TestKit
