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
// How far antialiasing and blending move a measured colour off the one given.
constexpr int kTolerance = 8;
// White text, or the near-white the palettes write on their fills.
constexpr int kNearWhite = 0xE8;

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

// Whether `measured` is `given`, or for a translucent `given` a colour it
// makes over any ground.
bool Matches(const QColor& given, const QColor& measured)
{
    const double alpha = given.alphaF();
    const int wanted[] = {given.red(), given.green(), given.blue()};
    const int seen[] = {measured.red(), measured.green(), measured.blue()};
    for (int i = 0; i < 3; ++i) {
        const double low = alpha * wanted[i];
        const double high = low + (1.0 - alpha) * 255;
        if (seen[i] < low - kTolerance || seen[i] > high + kTolerance)
            return false;
    }
    return true;
}

bool NearWhite(const QColor& colour)
{
    return std::min({colour.red(), colour.green(), colour.blue()}) >= kNearWhite;
}

bool IsGiven(const Sample& sample, const GivenColours& given)
{
    for (const GivenColour& entry : given) {
        if (!entry.text.isValid() && !entry.ground.isValid())
            continue;
        if (entry.text.isValid() && !Matches(entry.text, sample.text))
            continue;
        if (entry.ground.isValid() && !Matches(entry.ground, sample.background))
            continue;
        // A fill alone vouches only for the white text written on it.
        if (!entry.text.isValid() && !NearWhite(sample.text))
            continue;
        return true;
    }
    return false;
}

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
    Walk(QWidget* root, const QImage& shot, double minimum, const GivenColours& given)
        : root(root)
        , shot(shot.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        , minimum(minimum)
        , given(given)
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
        return widget->isVisibleTo(root) && (widget == root || widget->window() == root->window()) &&
               widget->isEnabled();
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
        if (ratio + 1e-9 >= minimum || IsGiven(sample, given))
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

    // A header that paints its titles itself, not from the model, tells what
    // it paints through invokable SectionTitle and SectionTitleRect
    // (viewport coordinates) of a logical section; a section it gives no
    // title (a check box, say) has no text to read.
    bool PaintedTitles(QHeaderView* header)
    {
        const QMetaObject* meta = header->metaObject();
        if (meta->indexOfMethod("SectionTitle(int)") < 0 || meta->indexOfMethod("SectionTitleRect(int)") < 0)
            return false;
        for (int logical = 0; logical < header->count(); ++logical) {
            if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0)
                continue;
            QString text;
            QRect rect;
            QMetaObject::invokeMethod(header, "SectionTitle", Q_RETURN_ARG(QString, text), Q_ARG(int, logical));
            QMetaObject::invokeMethod(header, "SectionTitleRect", Q_RETURN_ARG(QRect, rect), Q_ARG(int, logical));
            if (header->viewport()->rect().intersects(rect))
                Check(header->viewport(), text, rect);
        }
        return true;
    }

    void Header(QHeaderView* header)
    {
        if (PaintedTitles(header) || !header->model())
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
    GivenColours given;
    QStringList failures;
};

QColor Rgb(const char* name)
{
    return QColor(QLatin1String(name));
}

GivenColour Text(const char* name)
{
    return {Rgb(name), QColor()};
}

GivenColour Fill(const QColor& colour)
{
    return {QColor(), colour};
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

GivenColours BrandColours(const QString& shot)
{
    // The shared palette's secondary text, in the sheets of three brands.
    const GivenColour subColor = Text("#919191");
    if (shot.startsWith(QLatin1String("Vendrel"))) {
        return {
            // The brand colour: link and tab texts, and the fill of its buttons.
            Text("#1FAF67"),
            Fill(Rgb("#1FAF67")),
            // The user bar: the balance, and the recharge button's fill.
            Text("#13C46F"),
            Fill(Rgb("#21D68A")),
            subColor,
            // Render-environment and cloud-analysis lists.
            Text("#8C9B98"),
            // Analysis and upload states.
            Text("#F6D36C"),
            Text("#28BAD9"),
            Text("#FDDB60"),
            Text("#F26E77"),
            Text("#1EB56A"),
            // The service's status colours of tasks, node types and sync
            // downloads, as text and as the pill under a task's white state.
            Text("#2BB673"),
            Text("#F5A623"),
            Text("#999999"),
            Fill(Rgb("#2BB673")),
            Fill(Rgb("#F5A623")),
            Fill(Rgb("#999999")),
        };
    }
    if (shot.startsWith(QLatin1String("Palumo"))) {
        return {
            subColor,
            // Node states, as text and as the pill under the white state.
            Text("#F7BA1E"),
            Text("#00B42A"),
            Text("#F76565"),
            Fill(Rgb("#F7BA1E")),
            Fill(Rgb("#00B42A")),
            Fill(Rgb("#F76565")),
            // The discount of a pay type.
            Text("#FA8524"),
            // The net disk's header: the palette's text on the brand's tint.
            {Rgb("#496D65"), QColor(0, 146, 132, 128)},
            // A chosen host-type card's title and price: the brand colour on
            // the tint of a selected item.
            {Rgb("#009284"), QColor(0, 146, 132, 64)},
        };
    }
    if (shot.startsWith(QLatin1String("Ostrick"))) {
        return {
            // Accent and its hover: links, outline buttons, balances, current page.
            Text("#3E8EF7"),
            Text("#51B6FF"),
            // Hint texts; consumption values and the drop area's link.
            Text("#A3ABC0"),
            Text("#3FA3FF"),
            // Task states, as text and as the pill under the white state.
            Text("#FDB553"),
            Text("#53C4DD"),
            Text("#5FBB73"),
            Text("#FD727A"),
            Fill(Rgb("#FDB553")),
            Fill(Rgb("#3E8EF7")),
            Fill(Rgb("#53C4DD")),
            Fill(Rgb("#5FBB73")),
            Fill(Rgb("#FD727A")),
            // The web tools' button, translucent over their animation.
            Fill(QColor(62, 142, 247, 216)),
            // The stars of required fields; the customer panel's chat button.
            Text("#FE5B5B"),
            Text("#FD6068"),
        };
    }
    if (shot.startsWith(QLatin1String("Zentiq")))
        return {subColor};
    return {};
}

QStringList LowContrastTexts(QWidget* root, const QImage& shot, double minimum, const GivenColours& given)
{
    if (root == nullptr)
        return {QStringLiteral("no widget")};
    const QImage picture = shot.isNull() ? root->grab().toImage() : shot;
    if (picture.isNull())
        return {QStringLiteral("nothing grabbed")};
    return Walk(root, picture, minimum, given).Run();
}

void ExpectReadable(QWidget* root, const QString& what, const QImage& shot, double minimum, const GivenColours& given)
{
    const QStringList low = LowContrastTexts(root, shot, minimum, given);
    EXPECT_TRUE(low.isEmpty()) << what.toStdString() << ": texts hard to read against their background:\n  "
                               << low.join(QStringLiteral("\n  ")).toStdString();
}

} // namespace TestKit
