/*
 * Hands a card's background to the shared shadow helper and paints its hover tint as a
 * half-transparent rounded rectangle.
 */
#include "CardLook.h"

#include <QPainter>
#include <QWidget>

#include <Utils/Shadow.h>

namespace CardLook {

void AddShadow(QWidget* background)
{
    Shadow::Add(background, QPointF(2, 2), 10);
}

void PaintHoverLight(QWidget* background)
{
    // Qt allows painting on a widget only during its paint event, so call this from there.
    QPainter painter(background);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(236, 255, 241, 128));
    painter.drawRoundedRect(background->rect(), 8, 8, Qt::AbsoluteSize);
}

} // namespace CardLook
