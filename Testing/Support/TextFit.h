#pragma once
// Whether the texts a user reads fit the widgets that show them: every
// visible label, button, tab, header section, item-view cell and combo box
// under a window, at its current size and font; that no picture (an icon, a
// label's picture, one a widget paints) lies over a text; and that the last
// row of an item view is seen whole or reached by a scroll bar.
#include <QString>
#include <QStringList>

class QWidget;

namespace TestKit {

// One line per text cut short: where it sits (the widget and its named
// ancestors), the text, the width it needs and the width it has. A text cut
// with "…" by the code that set it counts as fitting; so does an item-view
// cell that Qt elides when its whole text is the cell's tool tip. A widget
// that paints pictures itself tells where through an invokable
// `QVariantList PaintedPictureRects()` (QRect values, its own coordinates);
// one that paints texts, through `QVariantList PaintedTexts()` (see
// TextFit.cpp), whose ink must lie inside what it is painted in. Either may
// be spelt in camelCase. A word-wrapped label breaks only between words (and
// at zero-width spaces): each of its lines must fit its width, so a path or
// an address wider than the label is cut, and all of them its height. A label whose picture is laid over a text by
// design (a banner) sets the property "overlay" and is left out.
QStringList ClippedTexts(QWidget* root);
// Fails the running test with ClippedTexts(root), naming `what`, once the
// pending layout requests of root's window are answered (SettleLayouts).
void ExpectTextsFit(QWidget* root, const QString& what);
// Answers the pending layout requests of `root`'s window, level by level: a
// text set just before leaves its widget at the old width until its layout
// and those of its ancestors have run.
void SettleLayouts(QWidget* root);

} // namespace TestKit
