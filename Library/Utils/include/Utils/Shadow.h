#pragma once
// The soft light-grey drop shadow of the modules' raised buttons and cards.
#include <QPointF>

#include "Utils/UtilsExport.h"

class QWidget;

namespace Shadow {

// The effect belongs to `widget`.
UTILS_EXPORT void Add(QWidget* widget, const QPointF& offset, qreal blurRadius);
// The recharge buttons' shadow: offset (2, 5), blur 10.
UTILS_EXPORT void AddRecharge(QWidget* button);

} // namespace Shadow
