#include "WgtVendrel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <glog/logging.h>

#include <StyleController.h>

#include <TaskPool.h>

#include "Analysis/Analyzer.h"
#include "Analysis/PluginManager.h"
#include "Analysis/WgtVendrelPluginUpdater.h"
#include "Common/ModuleLife.h"
#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"
#include "Download/SyncDownloader.h"
#include "Session/Session.h"
#include "TcpServer/TcpServer.h"
#include "Upload/Uploader.h"
#include "WgtVendrelLogin.h"
#include "WgtVendrelMain.h"

namespace {

QPointer<WgtVendrel> instance;

} // namespace

WgtVendrel* WgtVendrel::Instance(QWidget* parent)
{
    // On the heap and deleted before the application object: a widget left
    // to static destruction would outlive it.
    static const bool created = [parent] {
        instance = new WgtVendrel(parent);
        qAddPostRoutine(&WgtVendrel::Teardown);
        return true;
    }();
    Q_UNUSED(created);
    return instance.data();
}

void WgtVendrel::Teardown()
{
    // The module's threads end while the application object still exists:
    // left to static destruction, a job could still reach Qt objects after
    // it. No modal wait is possible here, and none is needed: everything is
    // cancelled first (calls in flight, retry pauses, transfers, web reads),
    // so the joins below find their threads ending. The pools' queued jobs
    // then return at their first check; the silent script update leaves its
    // wait at once.
    QElapsedTimer clock;
    clock.start();
    const auto limit = VendrelTiming::Get().teardownLimit;
    ModuleLife::End();
    Session::Instance()->StopSyncAsset(limit);
    Analyzer::Destroy();
    Download::SyncDownloader::Shutdown();
    Uploader::Shutdown();
    TaskPool::Global().Stop();
    delete instance.data();
    if (clock.elapsed() > limit.count())
        LOG(ERROR) << "WgtVendrel::Teardown 用时 " << clock.elapsed() << "ms";
}

WgtVendrel::WgtVendrel(QWidget* parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("WgtVendrel"));
    Controller* controller = Controller::Instance();
    controller->SetWidget(this);
    StyleController::Register(this, QStringLiteral(":/StyleSheet/Vendrel.qss"));

    // The login page comes when the tab is first shown, the main page in
    // BuildPages; a host whose first tab is another builds neither before
    // its window is up.

    // Once the main page is there, BuildPages connects the switch to it.
    connect(controller, &Controller::SglLoginSucceed, this, [this] {
        signedIn = true;
        if (mainPage)
            return;
        BuildPages();
        setCurrentIndex(1);
    });
    connect(controller, &Controller::SglLogout, this, [this] {
        signedIn = false;
        setCurrentIndex(0);
    });
    connect(controller, &Controller::SglOffline, this, [this](const QString& reason) {
        signedIn = false;
        Controller::Instance()->ShowError(QStringLiteral("请重新登录"), reason);
        setCurrentIndex(0);
    });
    // A DCC can send a task before the main page is made; its upload row
    // lives on that page, so the page is made for it.
    connect(controller, &Controller::SglUploadNewTask, this,
            [this](pb::AppType appType, const QString& tmpDir, const QString& cloneTaskId) {
                BuildPages();
                mainPage->SlotUploadNewTask(appType, tmpDir, cloneTaskId);
            });

    // The start-up scripts are installed on the module's pool, queued ahead
    // of the silent script update.
    TaskPool::Global().Push([] { PluginManager::Instance()->InstallPlugin(); });
    TcpServer::Instance()->Listen();
    // The result download follows the sign-in from the start, not from the
    // making of the settings page that shows it.
    Download::SyncDownloader::Instance();
    WgtVendrelPluginUpdater::StartSilentUpdate();
}

WgtVendrel::~WgtVendrel() = default;

void WgtVendrel::BuildLogin()
{
    if (login)
        return;
    login = new WgtVendrelLogin(this);
    insertWidget(0, login);
    setCurrentIndex(0);
}

void WgtVendrel::showEvent(QShowEvent* event)
{
    BuildLogin();
    QStackedWidget::showEvent(event);
}

void WgtVendrel::BuildPages()
{
    if (mainPage)
        return;
    BuildLogin();
    mainPage = new WgtVendrelMain(this);
    addWidget(mainPage);
    // After the page's own handlers of a sign-in: it fills its bars while
    // still out of sight, as their first show expects.
    connect(Controller::Instance(), &Controller::SglLoginSucceed, this, [this] { setCurrentIndex(1); });
    // Signed in before the page was there: the sign-in, the customer and
    // the task lists were reported to nobody, so the page reads them now.
    if (signedIn)
        mainPage->ShowSession();
}
