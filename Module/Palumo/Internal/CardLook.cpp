#include "CardLook.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QWidget>

namespace CardLook {

void AddShadow(QWidget* background)
{
    auto* shadow = new QGraphicsDropShadowEffect(background);
    shadow->setOffset(2, 2);
    shadow->setColor(Qt::lightGray);
    shadow->setBlurRadius(10);
    background->setGraphicsEffect(shadow);
}

void PaintHoverLight(QWidget* background)
{
    QPainter painter(background);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(236, 255, 241, 128));
    painter.drawRoundedRect(background->rect(), 8, 8, Qt::AbsoluteSize);
}

} // namespace CardLook
