#include "WgtPalumo.h"

#include <QCoreApplication>
#include <QPointer>

#include <chrono>

#include <glog/logging.h>

#include <StyleController.h>

#include "Controller.h"
#include "PalumoTiming.h"
#include "Session/Session.h"
#include "WgtPalumoLogin.h"
#include "WgtPalumoMain.h"
#include "Node/RemoteDesktopLaunch.h"

namespace {

QPointer<WgtPalumo> moduleWidget;

// Runs inside the application object's destructor, where no box can open:
// the session stops calling and cancels its calls in flight, the pages stop
// their workers and transfers, and all of it is waited for until one
// deadline, never for a call's own (up to 30 s).
void TearDown()
{
    const auto deadline = std::chrono::steady_clock::now() + PalumoTiming::Get().teardownBound;
    Session::Instance()->Shutdown(deadline);
    RemoteDesktopLaunch::StopClients();
    WgtPalumo* widget = moduleWidget.data();
    if (!widget)
        return;
    auto* main = widget->findChild<WgtPalumoMain*>();
    if (main && !main->Stop(deadline)) {
        // The pages' destructors would wait for what still runs.
        LOG(WARNING) << "WgtPalumo teardown: page work still runs at the deadline; the module widget is left";
        return;
    }
    delete widget;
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
    // The page in sight at start; the main page follows in BuildPages.
    addWidget(new WgtPalumoLogin(this));
    setCurrentIndex(0);

    // Kept for a main page made after the sign-in; before the page's own
    // handler, so both hold the same customer.
    connect(controller, &Controller::SglUserChanged, this,
            [this](const std::shared_ptr<pb::UserInfo>& changed) { user = changed; });
    // Once the main page is there, BuildPages connects the switch to it.
    connect(controller, &Controller::SglLoginSucceed, this, [this]() {
        signedIn = true;
        if (mainPage)
            return;
        BuildPages();
        setCurrentIndex(1);
    });
    connect(controller, &Controller::SglLogout, this, [this]() {
        signedIn = false;
        user.reset();
        setCurrentIndex(0);
    });
    connect(controller, &Controller::SglOffline, this, [this](const QString& reason) {
        signedIn = false;
        user.reset();
        Controller::Instance()->ShowError("请重新登录", reason);
        setCurrentIndex(0);
    });
}

WgtPalumo::~WgtPalumo() = default;

void WgtPalumo::BuildPages()
{
    if (mainPage)
        return;
    mainPage = new WgtPalumoMain(this);
    addWidget(mainPage);
    // After the page's own handler of a sign-in: it fills its chooser and
    // announces the region while still out of sight.
    connect(Controller::Instance(), &Controller::SglLoginSucceed, this, [this]() { setCurrentIndex(1); });
    // Signed in before the page was there: the customer, the regions and the
    // nodes were reported to nobody, so the page takes them now.
    if (signedIn)
        mainPage->ShowSession(user);
}
