/*
 * Puts a labelled login widget and an empty widget into a stack, in the order that fixes their
 * indexes; Instance() passes a helper the style sheet and a factory for it.
 */
#include "WgtPalumo.h"

#include <StandIn.h>

WgtPalumo::WgtPalumo(QWidget* parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("WgtPalumo"));
    // Page 0 stands for the login page, page 1 for the main page.
    auto* login = new QWidget(this);
    StandIn::AddNameLabel(login, QStringLiteral("Palumo"));
    addWidget(login);
    addWidget(new QWidget(this));
    setCurrentIndex(0);
}

WgtPalumo* WgtPalumo::Instance(QWidget* parent)
{
    return StandIn::Instance<WgtPalumo>(parent, QStringLiteral(":/StyleSheet/Palumo.qss"),
                                      [](QWidget* p) { return new WgtPalumo(p); });
}
