/*
 * Slows wheel scrolling by handing the base scroll bar a copy of the wheel event with a third of
 * its deltas, so a step of 120 counts as 40.
 */
#include "TaskView/table_scroll_bar.h"

#include <QtMath>

namespace {

QPoint third(const QPoint& delta)
{
    return QPoint(qRound(delta.x() / 3.0), qRound(delta.y() / 3.0));
}

} // namespace

TableQScrollBar::TableQScrollBar(QWidget* parent)
    : QScrollBar(parent)
{
}

QWheelEvent TableQScrollBar::slowed(const QWheelEvent& event)
{
    return QWheelEvent(event.position(), event.globalPosition(), third(event.pixelDelta()), third(event.angleDelta()),
                       event.buttons(), event.modifiers(), event.phase(), event.inverted(),
                       Qt::MouseEventNotSynthesized);
}

void TableQScrollBar::wheelEvent(QWheelEvent* event)
{
    QWheelEvent slow = slowed(*event);
    QScrollBar::wheelEvent(&slow);
    // The base class accepted or ignored the copy; the original must carry that answer, since Qt
    // reads it to decide whether the parent gets the event.
    event->setAccepted(slow.isAccepted());
}
