#include "WgtVendrel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <StyleController.h>

WgtVendrel::WgtVendrel(QWidget* parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("WgtVendrel"));
    // Page 0 stands for the login page, page 1 for the main page.
    auto* login = new QWidget(this);
    auto* layout = new QVBoxLayout(login);
    layout->setContentsMargins(0, 50, 0, 0);
    auto* label = new QLabel(QStringLiteral("Vendrel"), login);
    label->setObjectName(QStringLiteral("labAppName"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    addWidget(login);
    addWidget(new QWidget(this));
    setCurrentIndex(0);
}

WgtVendrel* WgtVendrel::Instance(QWidget* parent)
{
    // Kept until the application object goes away; a widget must not outlive it.
    static QPointer<WgtVendrel> widget;
    static bool created = false;
    if (!created) {
        created = true;
        widget = new WgtVendrel(parent);
        StyleController::Register(widget, QStringLiteral(":/StyleSheet/Vendrel.qss"));
        qAddPostRoutine([] { delete widget.data(); });
    }
    return widget;
}
