/*
 * Builds the module's root widget with a start size and a name label, and hands it out through the
 * StandIn instance helper.
 */
#include "WgtZentiq.h"

#include <StandIn.h>

WgtZentiq::WgtZentiq(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WgtZentiq"));
    resize(905, 493);
    StandIn::AddNameLabel(this, QStringLiteral("Zentiq"));
}

WgtZentiq* WgtZentiq::Instance(QWidget* parent)
{
    return StandIn::Instance<WgtZentiq>(parent, QStringLiteral(":/StyleSheet/Zentiq.qss"),
                                      [](QWidget* p) { return new WgtZentiq(p); });
}
