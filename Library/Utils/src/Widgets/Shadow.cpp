/*
 * Gives a widget a light grey drop shadow; the widget owns the effect, and a new one replaces and
 * deletes the one before.
 */
#include "Utils/Shadow.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace Shadow {

void Add(QWidget* widget, const QPointF& offset, qreal blurRadius)
{
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setOffset(offset);
    shadow->setColor(Qt::lightGray);
    shadow->setBlurRadius(blurRadius);
    widget->setGraphicsEffect(shadow);
}

void AddRecharge(QWidget* button)
{
    Add(button, QPointF(2, 5), 10);
}

} // namespace Shadow
