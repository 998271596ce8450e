#pragma once
// The module controller: what the module does after a login (the first sync
// and its follow-ups), the periodic asset sync and the hand-over of its
// results to the pages, going offline and logging out, the platform lists and
// render configurations, the operational messages and the script check. One
// per process, built beside the root widget and never deleted. Service calls
// run as pool jobs; their results come back to the GUI thread.
#include <atomic>

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include "Session/sessionRe.h"
#include "bs.pb.h"

class MainPagePort;
class QTimer;
class WgtOstrickLogin;

Q_DECLARE_METATYPE(pb::Assets)

class Application : public QObject {
    Q_OBJECT

public:
    Application(WgtOstrickLogin* login, MainPagePort* mainPage);
    // Null until the root widget has built it.
    static Application* instance();

    // Hands a synchronised asset set to the pages (GUI thread).
    void applyAssets(pb::Assets assets);
    // Fetches the platform's render software on the pool.
    void findRenderSoftwareList();

public slots:
    // Callable from any thread.
    void slotSyncAssets();
    void slotFindPlatformRenderPlugin(QList<SessionRe::RenderSoftware> softList);
    void findRenderConfigList();
    void slotCreateRenderConfig(SessionRe::CreateConfig createConfig);
    void slotDeleteRenderConfig(int configId);
    void slotModifyRenderConfig(int id, SessionRe::CreateConfig config);
    void showAdvertising(SessionRe::OperationalMessage operationalMessage);

signals:
    void sglSyncAssetsCompleted(pb::Assets assets);
    void sglFirstSyncCompleted();
    void sglGetOperationalMessageCompleted(SessionRe::OperationalMessage operationalMessage);
    void sglFindRenderSoftwareList(QList<SessionRe::RenderSoftware> softList);
    void sglFindPlatformRenderPluginEnd(SessionRe::RenderSoftware soft, QList<SessionRe::RenderPlugin> pluginList);
    void sglFindAllPlatformRenderPluginEnd();
    void sglFindRenderConfigListSuccess(QList<SessionRe::RenderConfig> configList);
    void sglCreateRenderConfigFailure();
    void sglCreateRenderConfigSuccess();
    void sglDeleteRenderConfigSuccess();
    void sglModifyRenderConfigSuccess();

private slots:
    void slotLoginSuccess();
    void slotOffLine(QString errMsg);
    void slotLogOut();
    void slotFirstSyncAssets();
    void slotGetOperationalMessage();

private:
    void startCronJob();
    void activateWindow();
    // Posts a modal notice (warning or error) with the job's failure text.
    void postNotice(bool warning, const char* errorLine, const QString& title, const QString& error);

    MainPagePort* mainPage;
    WgtOstrickLogin* loginPage;
    QTimer* assetsTimer;
    QTimer* messageTimer;
    std::atomic<bool> firstSync{true};
    std::atomic<bool> loggingOut{false};
    // An offline notice is up: a second one is only logged.
    bool offlineShown = false;
};
