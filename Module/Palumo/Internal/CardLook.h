#pragma once
// The look the node and image cards share: a drop shadow under the card's
// background and a light tint over it while the pointer is on the card. The
// grid they sit in is ListWidget::SetUpCardGrid.
class QWidget;

namespace CardLook {

// Offset (2, 2), light grey, blur radius 10; the effect belongs to `background`.
void AddShadow(QWidget* background);
// Paints the hover tint over the whole of `background` (call before it paints itself).
void PaintHoverLight(QWidget* background);

} // namespace CardLook
