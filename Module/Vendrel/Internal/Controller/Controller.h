#pragma once
// The module's signal hub: notifications between the session, the services
// and the pages travel as its signals. It also keeps the module-wide view
// settings and the module widget that parents every message box.
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

#include <Utils/MessageBox.h>

#include "Controller/WaitFailure.h"
#include "Model/TaskRender.h"
#include "bs_proto.pb.h"
#include "pb.pb.h"

Q_DECLARE_METATYPE(bs::SyncAssetResp_BasicAsset_UserInfo)
Q_DECLARE_METATYPE(QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>>)

class Controller : public QObject {
    Q_OBJECT

public:
    static Controller* Instance();
    // "Vendrel": the module's settings group and key.
    static QString ModuleKey();

    int GetAppType() const;
    void SetAppType(int appType);
    int GetTaskOrderBy() const;
    void SetTaskOrderBy(int order);
    bool GetShowRealConsume() const;
    void SetShowRealConsume(bool show);

    // The module widget, parent of the module's message boxes (not owned).
    void SetWidget(QWidget* widget);
    QWidget* GetWidget() const;

    void ShowError(const QString& title, const QString& text);
    bool ShowQuestion(const QString& title, const QString& text, const QString& button);
    void ShowWait(const std::function<void()>& job);

    // Runs `work` on the global pool behind a wait box over the module widget
    // and returns at once; `done` then gets a pointer to the result on the GUI
    // thread, and the box goes away after it. A throwing `work` hands `done` a
    // failure instead of a result.
    template <class T>
    void RunWithWait(const std::function<T()>& work, const std::function<void(T*)>& done);
    // As above, for a `done` that reaches `context`: skipped once it is gone.
    template <class T>
    void RunWithWait(QObject* context, const std::function<T()>& work, const std::function<void(T*)>& done);

    // The application type whose scene suffixes hold `suffix` (with its dot,
    // case-sensitive), or -1.
    static int AppTypeOfSuffix(const QString& suffix);
    static QStringList AllSceneSuffixes();

signals:
    void SglLoginSucceed();
    void SglLogout();
    void SglOffline(QString reason);
    void SglRenderEnvChanged();
    void SglUserChanged(bs::SyncAssetResp_BasicAsset_UserInfo user);
    void SglTaskOrderByChanged();
    void SglUnderwayTaskChanged(QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>> tasks);
    void SglCompletedTaskChanged(QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>> tasks);
    void SglDeletedTaskChanged(QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>> tasks);
    void SglCloudAnalysisTaskChanged(QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>> tasks);
    void SglAnalysisTaskUpdated();
    void SglUploadTaskUpdated();
    void SglAppTypeChanged();
    void SglUploadNewTask(pb::AppType appType, QString tmpDir, QString cloneTaskId = QString(""));
    void SglShowRealConsumeChanged();
    void SglUnderwayContextMenuRequest(Model::TaskRender::Type task);
    void SglCompletedContextMenuRequest(Model::TaskRender::Type task);

private:
    Controller();

    std::atomic<int> appType{-1};
    std::atomic<int> taskOrderBy{0};
    QPointer<QWidget> widget;
    std::atomic<bool> showRealConsume{false};
};

template <class T>
void Controller::RunWithWait(const std::function<T()>& work, const std::function<void(T*)>& done)
{
    // The controller lives as long as the process: `done` always runs.
    RunWithWait<T>(this, work, done);
}

template <class T>
void Controller::RunWithWait(QObject* context, const std::function<T()>& work, const std::function<void(T*)>& done)
{
    const std::function<T()> guardedWork = [work]() -> T {
        try {
            return work();
        } catch (const std::exception& e) {
            WaitFailure::Log("work", e.what());
            return WaitFailure::Of<T>(QStringLiteral("操作失败: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            WaitFailure::Log("work", "unknown");
            return WaitFailure::Of<T>(QStringLiteral("操作失败"));
        }
    };
    // A throwing `done` must not skip the release of the box.
    const std::function<void(T*)> guardedDone = [done](T* result) {
        try {
            done(result);
        } catch (const std::exception& e) {
            WaitFailure::Log("done", e.what());
        } catch (...) {
            WaitFailure::Log("done", "unknown");
        }
    };
    MessageBox::ShowWait<T>(widget.data(), context, guardedWork, guardedDone);
}
