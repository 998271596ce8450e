#pragma once
// The "nothing found" picture and its two lines that the paged list and the
// task table paint when they have no page.
class QPainter;
class QRect;

namespace emptyState {

// The picture at its own size centred in `area`, the two lines below it
// across `width` from x 0; dark skin colours when `dark`.
void paint(QPainter& painter, const QRect& area, int width, bool dark);

} // namespace emptyState
