#pragma once
// The download hub: the download settings, the rule that turns a task into
// its result folder, the open-result-folder action and the live progress and
// speed records of the automatic download, with signals announcing them.
// One object for the life of the process, safe from every thread.
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <string>

#include "bs_proto.pb.h"

namespace Download {

class DataStub : public QObject {
    Q_OBJECT

public:
    // The current download rate of one task (master), as a rate text.
    struct TaskMasterNetSpeed {
        using Type = std::shared_ptr<TaskMasterNetSpeed>;
        static Type New(const QString& id, const QString& netSpeed);

        const QString id;
        const QString netSpeed;

    protected:
        TaskMasterNetSpeed(const QString& id, const QString& netSpeed);
    };

    // The state of one result package (slave) of the automatic download.
    struct TaskSlaveProgress {
        using Type = std::shared_ptr<TaskSlaveProgress>;
        static Type New(const QString& id, int progress, qint64 size, const QString& netSpeed, const QString& status);

        const QString id;
        const int progress;     // percent of the current step
        const qint64 size;      // bytes of the transfer; 0 before it reports and while unpacking
        const QString netSpeed; // "-" before the transfer, empty while unpacking
        const QString status;   // "下载中" or "解压缩"

    protected:
        TaskSlaveProgress(const QString& id, int progress, qint64 size, const QString& netSpeed, const QString& status);
    };

    static DataStub* Instance();

    QString GetFixedSaveDir() const;
    bool IsFixedSaveDir() const;
    bool IsNotCreateExtraDir() const;
    bool IsEnabledSyncDownload() const;
    int GetSyncDownloadConcurrency() const;
    void SetFixedSaveDir(const QString& dir);
    void SetIsFixedSaveDir(bool on);
    void SetNotCreateExtraDir(bool on);
    void SetEnabledSyncDownload(bool on);
    void SetSyncDownloadConcurrency(int n);

    // The result folder of a task on this machine (the fixed folder, created
    // when missing, or the task's own folder), followed by the task's
    // sub-folder unless that is switched off. Empty when the folder names
    // none here: empty, relative or a network path.
    QString GetSaveDir(const std::string& taskId, const std::string& taskSaveDir, const std::string& cameraName);
    // "camera(last 7 characters of the id)", characters that file names
    // cannot hold replaced by "_".
    QString GetTaskDirName(const std::string& taskId, const std::string& cameraName) const;
    // Opens the task's result folder in the desktop's file browser; a failure
    // box when it cannot. GUI thread only.
    void OpenResultDir(const std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>& task);

    void UpdateTaskMasterNetSpeed(const TaskMasterNetSpeed::Type& record);
    void UpdateTaskSlaveProgress(const TaskSlaveProgress::Type& record);
    TaskMasterNetSpeed::Type GetTaskMasterNetSpeed(const QString& id) const;
    TaskSlaveProgress::Type GetTaskSlaveProgress(const QString& id) const;
    void RemoveTaskMasterNetSpeed(const QString& id);
    void RemoveTaskSlaveProgress(const QString& id);

    // A failed package stays on its task's row, with its reason, until that
    // package arrives; the service's own state of the task does not say it.
    void SetTaskSlaveFailure(const QString& masterId, const QString& slaveId, const QString& reason);
    void RemoveTaskSlaveFailure(const QString& masterId, const QString& slaveId);
    void ClearTaskFailures();
    // The reason of a failed package of the task; empty when none failed.
    QString GetTaskMasterFailure(const QString& masterId) const;

signals:
    void SglEnabledSyncDownload(bool enable);
    void SglGlobalSyncDownloadNetSpeed(const QString& netSpeed);
    void SglTaskMasterNetSpeed(TaskMasterNetSpeed::Type master);
    void SglTaskSlaveProgress(TaskSlaveProgress::Type slave);
    void SglDownloadSucceed(int frameNumer, qint64 size);
    void SglSyncDonloadConcurrencyChanged();
    // A task's failures changed (GetTaskMasterFailure).
    void SglTaskMasterFailure(const QString& masterId);

private:
    DataStub();

    mutable std::mutex mutex;
    QMap<QString, TaskMasterNetSpeed::Type> masterSpeeds;
    QMap<QString, TaskSlaveProgress::Type> slaveProgress;
    // Task id to the reasons of its failed packages, by slave id.
    QMap<QString, QMap<QString, QString>> failures;
};

} // namespace Download

Q_DECLARE_METATYPE(Download::DataStub::TaskMasterNetSpeed::Type)
Q_DECLARE_METATYPE(Download::DataStub::TaskSlaveProgress::Type)
