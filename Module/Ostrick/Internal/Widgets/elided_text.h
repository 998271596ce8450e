#pragma once
// Service and user texts (names, notices) shown in a widget of bounded width:
// cut with "…" when longer than the room, the whole text then being the tool
// tip.
#include <QString>

class QAbstractButton;
class QLabel;

namespace elided {

// Shows `text` cut at the right with "…" to `width` pixels of the widget's
// font, the whole text as tool tip; uncut, without tool tip, when it fits.
void setText(QLabel* label, const QString& text, int width);
void setText(QAbstractButton* button, const QString& text, int width);

} // namespace elided
