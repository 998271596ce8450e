#pragma once
// The coloured pill the task rows paint under their state label.
#include <QString>

class QWidget;

namespace statusPill {

// Fills the label's whole rectangle with `color` (a colour name), rounded
// by `radius` pixels, antialiased and without outline; the label then draws
// its text over it.
void paint(QWidget* label, const QString& color, int radius);

} // namespace statusPill
