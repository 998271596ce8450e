#pragma once
// Whether the texts a user reads stand out from what is drawn behind them:
// every visible, enabled label, button, line edit and item-view cell under a
// widget, in a picture of it, as the screen shows it.
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace TestKit {

// The contrast ratio of two colours (1 to 21), from their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);
// One line per text whose contrast with its background is below `minimum`:
// where it sits, the text, both colours and the ratio. `shot` is a picture
// of `root` (its grab); without one, root is grabbed here. The background of
// a text is the colour most of its rectangle shows; its colour the pixel of
// that rectangle that stands out most from it (the core of a glyph), or, for
// a button with an icon, the colour the button's palette writes text in.
QStringList LowContrastTexts(QWidget* root, const QImage& shot = {}, double minimum = 3.0);
// Fails the running test with LowContrastTexts, naming `what`.
void ExpectReadable(QWidget* root, const QString& what, const QImage& shot = {}, double minimum = 3.0);

} // namespace TestKit
