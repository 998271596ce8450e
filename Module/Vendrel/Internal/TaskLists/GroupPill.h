#pragma once
// The grey pill that a group row's camera and range cells draw behind their
// text, in the task tables.
#include <QPainter>
#include <QWidget>

inline void PaintGroupPill(QWidget* cell)
{
    QPainter painter(cell);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor("#DAE5E6"));
    painter.drawRoundedRect(QRect(5, 15, cell->width() - 20, cell->height() - 30), 8, 8);
}
