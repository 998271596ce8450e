/*
 * Builds a stack of two placeholder pages with the first one showing, and obtains the shared
 * instance through StandIn, passing a lambda because the constructor is private to the class.
 */
#include "WgtVendrel.h"

#include <StandIn.h>

WgtVendrel::WgtVendrel(QWidget* parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("WgtVendrel"));
    // Page 0 stands for the login page, page 1 for the main page.
    auto* login = new QWidget(this);
    StandIn::AddNameLabel(login, QStringLiteral("Vendrel"));
    addWidget(login);
    addWidget(new QWidget(this));
    setCurrentIndex(0);
}

WgtVendrel* WgtVendrel::Instance(QWidget* parent)
{
    return StandIn::Instance<WgtVendrel>(parent, QStringLiteral(":/StyleSheet/Vendrel.qss"),
                                      [](QWidget* p) { return new WgtVendrel(p); });
}
