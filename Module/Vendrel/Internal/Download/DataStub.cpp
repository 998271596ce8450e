/*
 * Settings are read from the store on every call and no copy is kept here. Speeds, progress and
 * failures sit in three maps under one mutex; the updating methods change a map under the lock and
 * emit after releasing it. GetSaveDir combines the settings with a task's own folder, and the
 * downloader and OpenResultDir both go through it, so they agree on where results lie. Removing a
 * speed or progress record is silent, while a change of failures is signalled.
 */
#include "Download/DataStub.h"
#include "Download/Utf8.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <Utils/Settings.h>

#include "Controller/Controller.h"
#include "Model/TaskFiles.h"

namespace Download {

namespace {

const QString kFixedSaveDir = "FixedSaveDir";
const QString kIsFixedSaveDir = "IsFixedSaveDir";
const QString kNotCreateExtraDir = "NotCreateExtraDir";
const QString kEnabledSyncDownload = "EnabledSyncDownload";
const QString kSyncDownloadConcurrency = "SyncDownloadConcurrency";
constexpr int kDefaultConcurrency = 3;

QString ModuleGroup()
{
    return Controller::ModuleKey();
}

// The two settings of the automatic download belong to the host program.
QString AppGroup()
{
    return QCoreApplication::applicationName();
}

QString Read(const QString& group, const QString& key)
{
    return Settings::Instance()->Get(group, key);
}

void Write(const QString& group, const QString& key, const QString& value)
{
    Settings::Instance()->Set(group, key, value);
}

// A folder text as this machine knows it: separators made "/", trailing
// ones dropped, a drive-letter folder of the customer's machine mapped under
// the data root (the rule of task folders). Empty for a text that names no
// folder here (empty, relative, or a network path), so nothing lands at the
// file-system root or below the working folder.
QString LocalFolder(const QString& folder)
{
    // The copy is needed because replace edits its string in place. "D:\out" becomes "D:/out"
    // before the mapping sees it.
    return Model::TaskFiles::SaveDirFolder(QString(folder).replace('\\', '/'));
}

} // namespace

DataStub::TaskMasterNetSpeed::TaskMasterNetSpeed(const QString& id, const QString& netSpeed)
    : id(id)
    , netSpeed(netSpeed)
{
}

DataStub::TaskMasterNetSpeed::Type DataStub::TaskMasterNetSpeed::New(const QString& id, const QString& netSpeed)
{
    // make_shared needs a public constructor and the record's own is protected; this local derived
    // type opens it for New alone. The shared_ptr remembers to destroy a Made, so no virtual
    // destructor is needed.
    struct Made : TaskMasterNetSpeed {
        Made(const QString& id, const QString& netSpeed)
            : TaskMasterNetSpeed(id, netSpeed)
        {
        }
    };
    return std::make_shared<Made>(id, netSpeed);
}

DataStub::TaskSlaveProgress::TaskSlaveProgress(const QString& id, int progress, qint64 size, const QString& netSpeed,
                                               const QString& status)
    : id(id)
    , progress(progress)
    , size(size)
    , netSpeed(netSpeed)
    , status(status)
{
}

DataStub::TaskSlaveProgress::Type DataStub::TaskSlaveProgress::New(const QString& id, int progress, qint64 size,
                                                                   const QString& netSpeed, const QString& status)
{
    // Opens the protected constructor as in TaskMasterNetSpeed::New. The fields are const, so
    // threads sharing a record can read it without the lock.
    struct Made : TaskSlaveProgress {
        Made(const QString& id, int progress, qint64 size, const QString& netSpeed, const QString& status)
            : TaskSlaveProgress(id, progress, size, netSpeed, status)
        {
        }
    };
    return std::make_shared<Made>(id, progress, size, netSpeed, status);
}

DataStub* DataStub::Instance()
{
    static DataStub* hub = new DataStub; // lives as long as the process
    return hub;
}

DataStub::DataStub()
{
    // Registered under the short and the full spelling: the signals declare the short one, and a
    // queued connection that looks the type up by name finds either. Doing it in the constructor
    // puts it ahead of any connection to this object.
    qRegisterMetaType<TaskSlaveProgress::Type>("TaskSlaveProgress::Type");
    qRegisterMetaType<TaskMasterNetSpeed::Type>("TaskMasterNetSpeed::Type");
    qRegisterMetaType<TaskSlaveProgress::Type>("Download::DataStub::TaskSlaveProgress::Type");
    qRegisterMetaType<TaskMasterNetSpeed::Type>("Download::DataStub::TaskMasterNetSpeed::Type");
}

QString DataStub::GetFixedSaveDir() const
{
    // An empty value counts as never set and falls back to a folder in the user's home. The text
    // is returned as stored; GetSaveDir maps it to this machine.
    const QString dir = Read(ModuleGroup(), kFixedSaveDir);
    if (!dir.isEmpty())
        return dir;
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/Vendrel";
}

bool DataStub::IsFixedSaveDir() const
{
    return Read(ModuleGroup(), kIsFixedSaveDir) == "1";
}

bool DataStub::IsNotCreateExtraDir() const
{
    return Read(ModuleGroup(), kNotCreateExtraDir) == "1";
}

bool DataStub::IsEnabledSyncDownload() const
{
    const QString value = Read(AppGroup(), kEnabledSyncDownload);
    // Automatic download is on until it is switched off: an unset value or exactly "true" enables
    // it, and "1" would read as off. The module's own flags use "1" and "0", so each setter must
    // keep the spelling its getter compares with.
    return value.isEmpty() || value == "true";
}

int DataStub::GetSyncDownloadConcurrency() const
{
    const int n = Read(AppGroup(), kSyncDownloadConcurrency).toInt();
    // toInt gives 0 for a missing or non-numeric text, so an unset key, "abc" and a stored 0 all
    // end up as 3.
    return n == 0 ? kDefaultConcurrency : n;
}

void DataStub::SetFixedSaveDir(const QString& dir)
{
    Write(ModuleGroup(), kFixedSaveDir, dir);
}

void DataStub::SetIsFixedSaveDir(bool on)
{
    Write(ModuleGroup(), kIsFixedSaveDir, on ? "1" : "0");
}

void DataStub::SetNotCreateExtraDir(bool on)
{
    Write(ModuleGroup(), kNotCreateExtraDir, on ? "1" : "0");
}

void DataStub::SetEnabledSyncDownload(bool on)
{
    Write(AppGroup(), kEnabledSyncDownload, on ? "true" : "false");
    // Emitted even when the value did not change, unlike the Controller's setters. The write comes
    // first so that a listener reading the setting back finds the new value.
    emit SglEnabledSyncDownload(on);
}

void DataStub::SetSyncDownloadConcurrency(int n)
{
    Write(AppGroup(), kSyncDownloadConcurrency, QString::number(n));
    emit SglSyncDonloadConcurrencyChanged();
}

QString DataStub::GetSaveDir(const std::string& taskId, const std::string& taskSaveDir, const std::string& cameraName)
{
    QString dir;
    if (IsFixedSaveDir()) {
        dir = LocalFolder(GetFixedSaveDir());
        if (!dir.isEmpty() && !QFileInfo(dir).isDir())
            QDir().mkpath(dir);
        // Looked at again because mkpath can fail or the path can be a file. Clearing dir then
        // lets the task's own folder take over. That one is not created here; the downloader does
        // so before a transfer.
        if (!QFileInfo(dir).isDir())
            dir.clear();
    }
    if (dir.isEmpty())
        dir = LocalFolder(FromUtf8(taskSaveDir));
    if (dir.isEmpty())
        return {};
    // With dir at "/data/out" and a sub-folder name of "Cam(0012345)" the result is
    // "/data/out/Cam(0012345)". The sub-folder is not created here either.
    if (!IsNotCreateExtraDir())
        dir += "/" + GetTaskDirName(taskId, cameraName);
    return dir;
}

QString DataStub::GetTaskDirName(const std::string& taskId, const std::string& cameraName) const
{
    static const QString forbidden = "\\/:*?\"<>|";
    // Camera "Cam:1" and id "task-0012345" give "Cam_1(0012345)"; an id shorter than 7 characters
    // is used whole. The two-argument arg fills both places in one pass, so a "%2" inside a camera
    // name stays as it is.
    QString name = QString("%1(%2)").arg(FromUtf8(cameraName), FromUtf8(taskId).right(7));
    for (QChar& c : name) {
        // Replacing both slashes also keeps the name a single folder level.
        if (forbidden.contains(c))
            c = '_';
    }
    return name;
}

void DataStub::OpenResultDir(const std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>& task)
{
    if (!task)
        return;
    // This call may create the fixed folder but not the task's sub-folder, so with sub-folders on,
    // a task whose folder was never made ends in the failure box.
    const QString dir = GetSaveDir(task->task_id(), task->save_dir(), task->camera_name());
    // The desktop reports success even for a missing folder: ask it only for
    // one that exists.
    if (dir.isEmpty() || !QFileInfo(dir).isDir() || !QDesktopServices::openUrl(QUrl::fromLocalFile(dir)))
        Controller::Instance()->ShowError("打开结果文件夹失败", QString("无法打开文件夹\n %1").arg(dir));
}

void DataStub::UpdateTaskMasterNetSpeed(const TaskMasterNetSpeed::Type& record)
{
    if (!record)
        return;
    {
        std::lock_guard lock(mutex);
        // Replaces the earlier record of the same id; only the latest one is kept.
        masterSpeeds.insert(record->id, record);
    }
    // Outside the lock: a direct listener may call a getter.
    emit SglTaskMasterNetSpeed(record);
}

void DataStub::UpdateTaskSlaveProgress(const TaskSlaveProgress::Type& record)
{
    if (!record)
        return;
    {
        std::lock_guard lock(mutex);
        slaveProgress.insert(record->id, record);
    }
    emit SglTaskSlaveProgress(record);
}

DataStub::TaskMasterNetSpeed::Type DataStub::GetTaskMasterNetSpeed(const QString& id) const
{
    std::lock_guard lock(mutex);
    // Null for an unknown id, so callers must check. The returned pointer keeps its record alive
    // even if it is replaced or removed meanwhile.
    return masterSpeeds.value(id);
}

DataStub::TaskSlaveProgress::Type DataStub::GetTaskSlaveProgress(const QString& id) const
{
    std::lock_guard lock(mutex);
    return slaveProgress.value(id);
}

void DataStub::RemoveTaskMasterNetSpeed(const QString& id)
{
    std::lock_guard lock(mutex);
    masterSpeeds.remove(id);
}

void DataStub::RemoveTaskSlaveProgress(const QString& id)
{
    std::lock_guard lock(mutex);
    slaveProgress.remove(id);
}

void DataStub::SetTaskSlaveFailure(const QString& masterId, const QString& slaveId, const QString& reason)
{
    {
        std::lock_guard lock(mutex);
        // The first failure of a task creates its inner map; a second failure of the same package
        // overwrites the first reason.
        failures[masterId].insert(slaveId, reason);
    }
    emit SglTaskMasterFailure(masterId);
}

void DataStub::RemoveTaskSlaveFailure(const QString& masterId, const QString& slaveId)
{
    {
        std::lock_guard lock(mutex);
        const auto found = failures.find(masterId);
        // Nothing removed means nothing changed, so no signal goes out.
        if (found == failures.end() || !found->remove(slaveId))
            return;
        // Dropping an emptied entry keeps tasks without failures out of the map, so
        // ClearTaskFailures does not signal them.
        if (found->isEmpty())
            failures.erase(found);
    }
    emit SglTaskMasterFailure(masterId);
}

void DataStub::ClearTaskFailures()
{
    QStringList masters;
    {
        std::lock_guard lock(mutex);
        // The ids are taken before the clear, since they are needed for the signals sent after the
        // lock is released.
        masters = failures.keys();
        failures.clear();
    }
    for (const QString& masterId : masters)
        emit SglTaskMasterFailure(masterId);
}

QString DataStub::GetTaskMasterFailure(const QString& masterId) const
{
    std::lock_guard lock(mutex);
    const auto found = failures.constFind(masterId);
    // The map is ordered by slave id, so this is the reason of the highest id, not of the latest
    // failure: with "a" and "b" failed in either order, it is that of "b".
    return found == failures.constEnd() || found->isEmpty() ? QString() : found->last();
}

} // namespace Download
