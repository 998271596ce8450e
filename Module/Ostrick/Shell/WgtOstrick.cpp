/*
 * Builds a stack of two pages that opens on the first, and hands out the widget through a shared
 * helper that receives the style sheet path and a function constructing it.
 */
#include "WgtOstrick.h"

#include <StandIn.h>

WgtOstrick::WgtOstrick(QWidget* parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("WgtOstrick"));
    // Page 0 stands for the login page, page 1 for the main page.
    auto* login = new QWidget(this);
    StandIn::AddNameLabel(login, QStringLiteral("Ostrick"));
    addWidget(login);
    addWidget(new QWidget(this));
    setCurrentIndex(0);
}

WgtOstrick* WgtOstrick::Instance(QWidget* parent)
{
    return StandIn::Instance<WgtOstrick>(parent, QStringLiteral(":/StyleSheet/Ostrick.qss"),
                                      [](QWidget* p) { return new WgtOstrick(p); });
}
