#include "WgtOstrick.h"

#include <chrono>

#include <glog/logging.h>

#include <QCoreApplication>
#include <QPointer>
#include <QResource>

#include <StyleController.h>

#include "Common/controller.h"
#include "Common/ostrick_timing.h"
#include "Common/task_queue.h"
#include "Common/teardown.h"
#include "Common/thread_pool.h"
#include "Logic/plugin_manager.h"
#include "Pages/login_widget.h"
#include "Pages/main_page_widget.h"
#include "application/application.h"

WgtOstrick* WgtOstrick::Instance(QWidget* parent)
{
    // On the heap and deleted before the application object: a widget left
    // to static destruction would outlive it.
    static QPointer<WgtOstrick> widget = [parent] {
        auto* created = new WgtOstrick(parent);
        // Registered last, so it runs before the routines of the queues and
        // the pool (post routines run newest first).
        qAddPostRoutine(&WgtOstrick::Teardown);
        return created;
    }();
    return widget.data();
}

void WgtOstrick::Teardown()
{
    const auto deadline = std::chrono::steady_clock::now() + OstrickTiming::Get().teardownLimit;
    // Everything the threads wait on ends first; then they are joined, and
    // only then does the widget that their reports reach go.
    teardown::begin();
    const bool queuesEnded = stopTransferQueues(deadline);
    if (!queuesEnded)
        LOG(WARNING) << "传输队列未能按时结束";
    const bool poolEnded = ThreadPool::Pool::instance()->stopBy(deadline);
    if (!poolEnded)
        LOG(WARNING) << "后台线程未能按时结束";
    PluginManager::instance()->close();
    if (!queuesEnded || !poolEnded) {
        // A thread still running may yet report to the pages: their widget
        // stays, as a leak at the end of the process.
        LOG(WARNING) << "模块结束时仍有线程运行, 保留模块窗口";
        return;
    }
    delete WgtOstrick::Instance(nullptr);
}

WgtOstrick::WgtOstrick(QWidget* parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("WgtOstrick"));
    if (!QResource::registerResource(QCoreApplication::applicationDirPath() + QStringLiteral("/osk_gif.rcc")))
        LOG(WARNING) << "注册gif文件失败";
    Controller::instance()->root = this;
    // The four transfer queues start with the module, so their workers are
    // waiting before the first transfer arrives.
    downloadQueue();
    StyleController::Register(this, QStringLiteral(":/StyleSheet/Ostrick.qss"));

    auto* login = new WgtOstrickLogin(this);
    addWidget(login);
    // Its content is built by BuildPages, at sign-in or when shown,
    // whichever comes first.
    auto* mainPage = new MainPageWidget(this);
    addWidget(mainPage);
    setCurrentIndex(0);

    new Application(login, mainPage);

    connect(Controller::instance(), &Controller::SglLoginSucceed, this, [this, mainPage] {
        mainPage->build();
        setCurrentIndex(1);
    });
    connect(Controller::instance(), &Controller::SglLogout, this, [this] { setCurrentIndex(0); });
}

void WgtOstrick::BuildPages()
{
    static_cast<MainPageWidget*>(widget(1))->build();
}
