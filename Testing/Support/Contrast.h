#pragma once
// Whether the texts a user reads stand out from what is drawn behind them:
// every visible, enabled label, button, line edit and item-view cell under a
// widget, in a picture of it, as the screen shows it.
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace TestKit {

// A colour that is not ours to change: a text colour a brand's palette or
// its service gives (on any ground), a fill it gives under white or
// near-white text, or both together for one element. An invalid colour
// matches anything. A colour with an alpha below 255 is a translucent fill:
// it matches every colour it makes over whatever lies under it.
struct GivenColour {
    QColor text;
    QColor ground;
};
using GivenColours = QList<GivenColour>;

// The colours of the brand whose name `shot` begins with ("VendrelLogin",
// "OstrickPage3") that stay below 3:1 on the host's light grounds.
GivenColours BrandColours(const QString& shot);

// The contrast ratio of two colours (1 to 21), from their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);
// One line per text whose contrast with its background is below `minimum`
// and that no entry of `given` matches: where it sits, the text, both
// colours and the ratio. `shot` is a picture of `root` (its grab); without
// one, root is grabbed here. The background of a text is the colour most of
// its rectangle shows; its colour the pixel of that rectangle that stands
// out most from it (the core of a glyph), or, for a button with an icon,
// the colour the button's palette writes text in.
QStringList LowContrastTexts(QWidget* root, const QImage& shot = {}, double minimum = 3.0,
                             const GivenColours& given = {});
// Fails the running test with LowContrastTexts, naming `what`.
void ExpectReadable(QWidget* root, const QString& what, const QImage& shot = {}, double minimum = 3.0,
                    const GivenColours& given = {});

} // namespace TestKit
