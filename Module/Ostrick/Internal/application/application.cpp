/*
 * Turns controller events into pool jobs and brings their outcomes back to the pages. A login
 * clears the session flags and starts an asset pass; each successful pass arms the timer for the
 * next one, and the first after a login also starts the lucky-spin, message and node-type fetches.
 * Jobs report by emitting signals or posting lambdas to this object, so the page updates they
 * cause run in its thread. The platform lists form a chain: software, then plug-ins, then
 * configurations. Both ways out of a session set loggingOut, which blocks new passes until the
 * next login.
 */
#include "application/application.h"

#include <glog/logging.h>

#include <QPointer>
#include <QTimer>

#include <Utils/FramelessWgt.h>

#include "Common/controller.h"
#include "Common/link_page.h"
#include "Common/ostrick_timing.h"
#include "Common/thread_pool.h"
#include "Logic/functions.h"
#include "Logic/plugin_manager.h"
#include "Widgets/message_dialog.h"
#include "Widgets/user_detail_widget.h"
#include "application/main_page_port.h"
#include "application/task_entry.h"

namespace {

// Assigned as the constructor's last step, so instance() never hands out a half-connected
// controller.
Application* globalInstance = nullptr;
// Only the first operational message of the process reaches the advertising window.
std::atomic<bool> advertisingPending{true};
// Process-wide rather than a member, so even a second controller would not start a second check
// loop.
std::atomic<bool> scriptCheckStarted{false};

// Jobs capture the controller as a plain pointer, which holds because it is never deleted.
// Whatever else a job needs is captured by value, since the calling slot has usually returned by
// the time it runs.
void runOnPool(std::function<void()> job)
{
    ThreadPool::Pool::instance()->run(std::move(job));
}

// Builds the one record that both the pop-up and the main page receive, so the two show the same
// figures.
UserDetailWidget::UserDetail userDetailFrom(const pb::BasicAsset& asset)
{
    UserDetailWidget::UserDetail detail;
    detail.nickname = asset.nickname();
    // QString::number ignores the user's locale: 12.5 becomes "12.50" with a dot on every system.
    detail.balance = QString::number(asset.balance(), 'f', 2).toStdString();
    detail.vipLevel = asset.viplevel();
    detail.rechargeTickets = asset.ticketrechargenumber();
    detail.renderTickets = asset.ticketconsumenumber();
    detail.avatarUrl = asset.avatarurl();
    return detail;
}

} // namespace

Application::Application(WgtOstrickLogin* login, MainPagePort* mainPage)
    : QObject(nullptr)
    , mainPage(mainPage)
    , loginPage(login)
{
    // Signals emitted inside pool jobs reach this object as queued calls, and Qt stores their
    // arguments by registered meta-type. The names follow the spelling used in the signal
    // declarations; a new argument type for such a signal belongs in this list too.
    qRegisterMetaType<pb::Assets>("pb::Assets");
    qRegisterMetaType<SessionRe::OperationalMessage>("SessionRe::OperationalMessage");
    qRegisterMetaType<QList<SessionRe::RenderSoftware>>("QList<SessionRe::RenderSoftware>");
    qRegisterMetaType<QList<SessionRe::RenderPlugin>>("QList<SessionRe::RenderPlugin>");
    qRegisterMetaType<QList<SessionRe::RenderConfig>>("QList<SessionRe::RenderConfig>");
    qRegisterMetaType<SessionRe::RenderSoftware>("SessionRe::RenderSoftware");

    // Neither timer runs yet. assetsTimer is armed by a successful asset pass, messageTimer by a
    // login.
    assetsTimer = new QTimer(this);
    assetsTimer->setObjectName(QStringLiteral("assetsTimer"));
    connect(assetsTimer, &QTimer::timeout, this, &Application::slotSyncAssets);
    messageTimer = new QTimer(this);
    messageTimer->setObjectName(QStringLiteral("messageTimer"));
    connect(messageTimer, &QTimer::timeout, this, &Application::slotGetOperationalMessage);

    PluginManager::instance()->start();
    // Link pages of an earlier run, which ended before their timers.
    linkPage::sweep();
    connect(PluginManager::instance(), &PluginManager::sglActivateWindow, this, &Application::activateWindow);
    connect(Controller::instance(), &Controller::SglLoginSucceed, this, &Application::slotLoginSuccess);
    // The page's relays first: the software list reaches the page before its
    // plug-in jobs start.
    mainPage->connectController(this, [] {
        QuestionDialog::ask(QStringLiteral("更新成功"), QStringLiteral("更新包下载完成"),
                            QStringLiteral("重启3dsMax即可生效。"));
    });

    // The chain of the platform lists: the software list starts the plug-in job, and its end
    // signal starts the configuration fetch. The three edit signals enter at the last link, so a
    // successful create, delete or modify reloads the configurations without the edit slots doing
    // it themselves.
    connect(this, &Application::sglFindRenderSoftwareList, this, &Application::slotFindPlatformRenderPlugin);
    connect(this, &Application::sglFindAllPlatformRenderPluginEnd, this, &Application::findRenderConfigList);
    connect(this, &Application::sglCreateRenderConfigSuccess, this, &Application::findRenderConfigList);
    connect(this, &Application::sglDeleteRenderConfigSuccess, this, &Application::findRenderConfigList);
    connect(this, &Application::sglModifyRenderConfigSuccess, this, &Application::findRenderConfigList);

    // A job emits sglSyncAssetsCompleted before sglFirstSyncCompleted. Queued calls to one object
    // keep their order, so the assets are on the pages before the first-sync follow-ups begin.
    connect(this, &Application::sglFirstSyncCompleted, this, &Application::slotFirstSyncAssets);
    connect(this, &Application::sglSyncAssetsCompleted, this, &Application::applyAssets);
    // The hook may run long after this constructor, when the pop-up is first asked for, hence the
    // guarded pointer instead of a bare this.
    UserDetailWidget::whenCreated([self = QPointer<Application>(this)](UserDetailWidget* popup) {
        if (self)
            connect(popup, &UserDetailWidget::sglLogOut, self.data(), &Application::slotLogOut);
    });
    // The callback keeps a plain pointer to the page, so the page must live as long as anyone may
    // ask about uploads.
    Functions::setUploadingChecker([mainPage] { return mainPage->isUploading(); });

    startCronJob();
    globalInstance = this;
}

Application* Application::instance()
{
    return globalInstance;
}

void Application::slotLoginSuccess()
{
    // The flags are reset before the sync call, because slotSyncAssets returns at once while
    // loggingOut is still set from the previous session.
    firstSync = true;
    loggingOut = false;
    offlineShown = false;
    slotSyncAssets();
    // This job just logs the two counts and emits nothing; the signals that carry the lists come
    // from findRenderSoftwareList and findRenderConfigList. A failed software fetch does not skip
    // the configurations.
    runOnPool([] {
        SessionRe* session = SessionRe::instance();
        QString error;
        LOG(INFO) << "开始获取软件配置";
        QList<SessionRe::RenderSoftware> software;
        if (session->findPlatformRenderSoftware(&software, &error))
            LOG(INFO) << "支持的软件数量：" << software.size();
        else
            LOG(ERROR) << error.toStdString();
        LOG(INFO) << "开始获取渲染配置";
        QList<SessionRe::RenderConfig> configs;
        // Cleared so that text from a failed software fetch cannot show up in the configuration
        // error.
        error.clear();
        if (session->findRenderConfigList(&configs, &error))
            LOG(INFO) << "渲染配置数量：" << configs.size();
        else
            LOG(ERROR) << "渲染配置获取失败！" << error.toStdString();
    });
    // Starting a running timer restarts it, so a repeated login does not double the fetches. The
    // first message does not wait for this interval: slotFirstSyncAssets asks for it directly.
    messageTimer->start(static_cast<int>(OstrickTiming::Get().messageInterval.count()));
}

void Application::slotSyncAssets()
{
    // After a sign-out, timer ticks end here until slotLoginSuccess clears the flag.
    if (loggingOut)
        return;
    // A QTimer may be stopped and started only in its own thread, while this slot may be called
    // from another, so both steps are posted. The timer rests during a pass: success arms it
    // again, failure leaves it stopped.
    QTimer::singleShot(0, this, [this] { assetsTimer->stop(); });
    runOnPool([this] {
        quint32 waitSeconds = 0;
        pb::Assets assets;
        QString error;
        // Every failed pass counts as going offline; there is no retry here.
        if (!SessionRe::instance()->syncAssets(&waitSeconds, &assets, &error)) {
            QTimer::singleShot(0, this, [this, error] {
                LOG(ERROR) << "资产获取失败！ OffLine";
                slotOffLine(error);
            });
            return;
        }
        // The service sets the pace anew with each pass, in seconds: a wait of 30 gives a 30000 ms
        // timer.
        const int interval = static_cast<int>(waitSeconds * 1000);
        QTimer::singleShot(0, this, [this, interval] { assetsTimer->start(interval); });
        emit sglSyncAssetsCompleted(assets);
        // exchange reads and clears the flag in one step, so two passes that overlap after a login
        // cannot both start the follow-ups.
        if (firstSync.exchange(false)) {
            LOG(INFO) << "首次更新资产成功";
            emit sglFirstSyncCompleted();
        }
    });
}

void Application::slotFirstSyncAssets()
{
    LOG(INFO) << "开始获取大转盘抽奖次数";
    runOnPool([this] {
        int count = 0;
        QString error;
        const bool ok = SessionRe::instance()->findLuckySpinRemaining(&count, &error);
        // The page's setter belongs to the GUI thread. A failed fetch shows 0 spins rather than
        // keeping an earlier count.
        QTimer::singleShot(0, this, [this, ok, count, error] {
            if (!ok)
                LOG(ERROR) << "大转盘抽奖次数获取失败！" << error.toStdString();
            mainPage->setLuckySpinRemaining(ok ? count : 0);
        });
    });

    LOG(INFO) << "获取广告消息";
    // Once per process: a repeated login must not hand each message over twice.
    connect(this, &Application::sglGetOperationalMessageCompleted, this, &Application::showAdvertising,
            Qt::UniqueConnection);
    // Fetched after the connection above, so the first result already has its receiver.
    slotGetOperationalMessage();

    LOG(INFO) << "获取机型列表";
    runOnPool([] {
        QString error;
        if (!SessionRe::instance()->findUsableNodeType(&error))
            LOG(INFO) << "获取机型列表Error：" << error.toStdString();
    });
}

void Application::applyAssets(pb::Assets assets)
{
    // An unmarked set carries no account changes, and the details shown so far stay.
    if (assets.basicassetdirty()) {
        const UserDetailWidget::UserDetail detail = userDetailFrom(assets.basicasset());
        // instance() builds the pop-up on first use, which also runs the hook that connects its
        // logout signal.
        UserDetailWidget::instance()->setUserDetail(detail);
        mainPage->setUserDetail(detail);
        mainPage->setCustomerQRUrl(assets.basicasset().customerwechatcodeurl());
    }
    // With mode Not the page's task lists are left as they are; otherwise they are rebuilt from
    // this set.
    if (assets.taskassetssyncmode() != pb::Not) {
        UnderwayTaskList underway;
        CompletedTaskMap completed;
        taskRecords::build(assets, &underway, &completed);
        mainPage->updateTasks(underway, completed);
    }
}

void Application::slotOffLine(QString errMsg)
{
    // One notice at a time, and none once signed out: a pass that fails for
    // several software lists takes the module offline once.
    if (offlineShown || loggingOut) {
        LOG(WARNING) << "已下线，不再提示: " << errMsg.toStdString();
        return;
    }
    // Raised before the notice opens: the modal box keeps events flowing, so further posted
    // failures can enter this slot while it is up.
    offlineShown = true;
    // The session is over as after a logout: from the notice on, local peers
    // see nobody signed in, and nothing goes up with the old token.
    SessionRe::instance()->forgetIdentity();
    MessageDialog::showWarning(QStringLiteral("下线通知"), errMsg);
    offlineShown = false;
    // From here loggingOut takes over from offlineShown in silencing late failures, until the next
    // login.
    loggingOut = true;
    emit Controller::instance()->SglLogout();
}

void Application::slotLogOut()
{
    // Refusing comes before any change of state, so the session goes on untouched.
    if (Functions::isUploading()) {
        MessageDialog::showError(QStringLiteral("退出登录"),
                                 QStringLiteral("当前有任务正在上传，请先取消上传中的任务。"));
        return;
    }
    // Set before the identity is dropped: no new pass starts without one, and a running pass that
    // now fails is logged by slotOffLine instead of raising an offline notice.
    loggingOut = true;
    // Local peers and pages now see nobody signed in.
    SessionRe::instance()->forgetIdentity();
    emit Controller::instance()->SglLogout();
}

void Application::activateWindow()
{
    // Does nothing when the page's top-level window is not a FramelessWgt.
    if (auto* window = qobject_cast<FramelessWgt*>(mainPage->pageWidget()->window()))
        window->ActivateWindow();
}

// errorLine is kept as a bare pointer until the lambda runs, so pass a string literal. Null skips
// the log line, for callers that have already logged the failure with its id or name.
void Application::postNotice(bool warning, const char* errorLine, const QString& title, const QString& error)
{
    QTimer::singleShot(0, this, [warning, errorLine, title, error] {
        if (errorLine)
            LOG(ERROR) << errorLine;
        if (warning)
            MessageDialog::showWarning(title, error);
        else
            MessageDialog::showError(title, error);
    });
}

void Application::findRenderSoftwareList()
{
    runOnPool([this] {
        QList<SessionRe::RenderSoftware> software;
        QString error;
        if (SessionRe::instance()->findPlatformRenderSoftware(&software, &error)) {
            LOG(INFO) << "软件数量：" << software.size();
            emit sglFindRenderSoftwareList(software);
            return;
        }
        postNotice(true, "软件列表获取失败！", QStringLiteral("软件列表获取失败，请尝试重启Ostrick"), error);
    });
}

void Application::slotFindPlatformRenderPlugin(QList<SessionRe::RenderSoftware> softList)
{
    runOnPool([this, softList] {
        // The lists are fetched one after another, and a failure does not end the loop. With three
        // entries and the second failing, two plug-in signals go out, one offline call is posted
        // and the end signal still follows.
        for (const SessionRe::RenderSoftware& soft : softList) {
            QList<SessionRe::RenderPlugin> plugins;
            QString error;
            if (SessionRe::instance()->findPlatformRenderPlugin(soft.id, &plugins, &error)) {
                LOG(INFO) << "获取到支持的插件列表  software： " << soft.name.toStdString()
                          << "  count: " << plugins.size();
                emit sglFindPlatformRenderPluginEnd(soft, plugins);
            } else {
                LOG(ERROR) << "支持的插件获取失败！software: " << soft.name.toStdString();
                QTimer::singleShot(0, this, [this, error] { slotOffLine(error); });
            }
        }
        // Also sent for an empty software list, so the configurations are fetched in any case.
        emit sglFindAllPlatformRenderPluginEnd();
    });
}

void Application::findRenderConfigList()
{
    runOnPool([this] {
        LOG(INFO) << "开始获取渲染配置";
        QList<SessionRe::RenderConfig> configs;
        QString error;
        if (SessionRe::instance()->findRenderConfigList(&configs, &error)) {
            LOG(INFO) << "渲染配置数量：" << configs.size();
            emit sglFindRenderConfigListSuccess(configs);
            return;
        }
        postNotice(true, "渲染配置获取失败！", QStringLiteral("插件配置获取失败，请尝试重启Ostrick"), error);
    });
}

void Application::slotCreateRenderConfig(SessionRe::CreateConfig createConfig)
{
    runOnPool([this, createConfig] {
        QString error;
        if (SessionRe::instance()->createRenderConfig(createConfig, &error)) {
            LOG(INFO) << "创建渲染配置成功！ name: " << createConfig.name.toStdString();
            emit sglCreateRenderConfigSuccess();
            return;
        }
        LOG(ERROR) << "创建渲染配置失败！ name:" << createConfig.name.toStdString();
        // Creation has a failure signal of its own besides the notice; deleting and modifying
        // report failure by the notice alone.
        emit sglCreateRenderConfigFailure();
        postNotice(false, nullptr, QStringLiteral("创建渲染配置失败"), error);
    });
}

void Application::slotDeleteRenderConfig(int configId)
{
    LOG(INFO) << "开始删除渲染配置  configId: " << configId;
    runOnPool([this, configId] {
        QString error;
        if (SessionRe::instance()->deleteRenderConfig(configId, &error)) {
            emit sglDeleteRenderConfigSuccess();
            return;
        }
        LOG(ERROR) << "删除渲染配置失败！ configId: " << configId;
        postNotice(false, nullptr, QStringLiteral("删除渲染配置失败"), error);
    });
}

void Application::slotModifyRenderConfig(int id, SessionRe::CreateConfig config)
{
    runOnPool([this, id, config] {
        LOG(INFO) << "开始修改渲染配置  configId: " << id;
        QString error;
        if (SessionRe::instance()->modifyRenderConfig(id, config, &error)) {
            emit sglModifyRenderConfigSuccess();
            return;
        }
        LOG(ERROR) << "修改渲染配置失败！ configId: " << id;
        postNotice(false, nullptr, QStringLiteral("编辑渲染配置失败"), error);
    });
}

void Application::slotGetOperationalMessage()
{
    runOnPool([this] {
        LOG(INFO) << "开始获取运营信息";
        SessionRe::OperationalMessage message;
        QString error;
        // A failure is dropped silently; the next tick of messageTimer asks again.
        if (SessionRe::instance()->getOperationalMessage(&message, &error))
            emit sglGetOperationalMessageCompleted(message);
    });
}

void Application::showAdvertising(SessionRe::OperationalMessage operationalMessage)
{
    auto collect = [](const QList<SessionRe::JumpMessage>& messages, const char* kind, QStringList* list,
                      QMap<QString, QString>* map) {
        for (const SessionRe::JumpMessage& message : messages) {
            // If one content occurs twice, the list keeps both entries while the map keeps the
            // later address, so both lead to it.
            map->insert(message.content, message.jumpUrl);
            list->append(message.content);
            LOG(INFO) << kind << message.jumpUrl.toStdString() << " : " << message.content.toStdString();
        }
    };
    QStringList texts;
    QMap<QString, QString> textUrls;
    collect(operationalMessage.textMessages, "文字消息  ", &texts, &textUrls);
    QStringList images;
    QMap<QString, QString> imageUrls;
    collect(operationalMessage.imageMessages, "图片消息  ", &images, &imageUrls);
    mainPage->setHornMessages(texts, textUrls);
    // Horn texts are replaced by every message, but the images go out once. The flag is spent by
    // the first message even if that one has no images.
    if (advertisingPending.exchange(false))
        mainPage->setAdvMsg(images, imageUrls);
}

void Application::startCronJob()
{
    if (scriptCheckStarted.exchange(true))
        return;
    // The loop holds one pool worker until the pool stops. waitForStop serves as a sleep that a
    // stop can cut short, returning true in that case.
    runOnPool([] {
        ThreadPool::Pool* pool = ThreadPool::Pool::instance();
        if (pool->waitForStop(OstrickTiming::Get().scriptCheckDelay))
            return;
        for (;;) {
            LOG(INFO) << "开始检查更新";
            if (Functions::checkScriptUpdate()) {
                for (const PluginManager::InstallResult& result : PluginManager::instance()->autoInstallPlugin())
                    LOG(INFO) << result.productName.toStdString() << " " << result.version.toStdString() << " "
                              << result.folder.toStdString() << " " << (result.ok ? "1" : "0") << " "
                              << result.message.toStdString();
            }
            // The pause is the interval plus the delay, counted from the end of a check. With a
            // delay of 1 minute and an interval of 10, the checks fall near minutes 1, 12 and 23.
            if (pool->waitForStop(OstrickTiming::Get().scriptCheckInterval + OstrickTiming::Get().scriptCheckDelay))
                return;
        }
    });
}
