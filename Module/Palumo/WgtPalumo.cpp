#include "WgtPalumo.h"

#include <QCoreApplication>
#include <QPointer>

#include <StyleController.h>

#include "Controller.h"
#include "Session/Session.h"
#include "WgtPalumoLogin.h"
#include "WgtPalumoMain.h"

namespace {

QPointer<WgtPalumo> moduleWidget;

// Runs while the application object still exists: the sync loop ends and is
// joined first (it signals the widgets), then the widget goes.
void TearDown()
{
    Session::Instance()->Shutdown();
    delete moduleWidget.data();
}

} // namespace

WgtPalumo* WgtPalumo::Instance(QWidget* parent)
{
    // A heap widget, deleted by the module's teardown: a widget must not
    // outlive the application object, as a static one would.
    static bool created = false;
    if (!created) {
        created = true;
        moduleWidget = new WgtPalumo(parent);
        qAddPostRoutine(TearDown);
    }
    return moduleWidget;
}

WgtPalumo::WgtPalumo(QWidget* parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("WgtPalumo"));
    Controller* controller = Controller::Instance();
    controller->mainWidget = this;
    StyleController::Register(this, ":/StyleSheet/Palumo.qss");
    addWidget(new WgtPalumoLogin(this));
    addWidget(new WgtPalumoMain(this));
    setCurrentIndex(0);

    connect(controller, &Controller::SglLoginSucceed, this, [this]() { setCurrentIndex(1); });
    connect(controller, &Controller::SglLogout, this, [this]() { setCurrentIndex(0); });
    connect(controller, &Controller::SglOffline, this, [this](const QString& reason) {
        Controller::Instance()->ShowError("请重新登录", reason);
        setCurrentIndex(0);
    });
}

WgtPalumo::~WgtPalumo() = default;
