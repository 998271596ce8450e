#pragma once
// Whether the texts a user reads fit the widgets that show them: every
// visible label, button, tab, header section and item-view cell under a
// window, at its current size and font.
#include <QString>
#include <QStringList>

class QWidget;

namespace TestKit {

// One line per text cut short: where it sits (the widget and its named
// ancestors), the text, the width it needs and the width it has. A text cut
// with "…" by the code that set it counts as fitting; so does an item-view
// cell that Qt elides when its whole text is the cell's tool tip.
QStringList ClippedTexts(QWidget* root);
// Fails the running test with ClippedTexts(root), naming `what`, once the
// pending layout requests of root's window are answered (SettleLayouts).
void ExpectTextsFit(QWidget* root, const QString& what);
// Answers the pending layout requests of `root`'s window, level by level: a
// text set just before leaves its widget at the old width until its layout
// and those of its ancestors have run.
void SettleLayouts(QWidget* root);

} // namespace TestKit
