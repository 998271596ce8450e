/*
 * Paints straight onto the label, so it may be called only while that label is handling its paint
 * event.
 */
#include "TaskView/status_pill.h"

#include <QPainter>
#include <QWidget>

namespace statusPill {

void paint(QWidget* label, const QString& color, int radius)
{
    QPainter painter(label);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(color));
    painter.drawRoundedRect(label->rect(), radius, radius);
}

} // namespace statusPill
