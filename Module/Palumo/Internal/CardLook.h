#pragma once
// The look the node and image cards share: a drop shadow under the card's
// background, a light tint over it while the pointer is on the card, and the
// grid of cards they sit in.
class QListWidget;
class QWidget;

namespace CardLook {

// Offset (2, 2), light grey, blur radius 10; the effect belongs to `background`.
void AddShadow(QWidget* background);
// Paints the hover tint over the whole of `background` (call before it paints itself).
void PaintHoverLight(QWidget* background);

// A list of cards: wrapping left to right, re-flowing with the width, no
// spacing, fixed places, no focus and no selection (cards have ticks of their own).
void SetUpGrid(QListWidget* list);

} // namespace CardLook
