#pragma once
// The soft light-grey drop shadow of the module's raised buttons and cards.
#include <QPointF>

class QWidget;

namespace Shadow {

void Add(QWidget* widget, const QPointF& offset, qreal blurRadius);
// The recharge buttons' shadow: offset (2, 5), blur 10.
void AddRecharge(QWidget* button);

} // namespace Shadow
