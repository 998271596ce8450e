/*
 * Runs the fetch of one finished cloud analysis and answers a cancel of its row. Exec copies the
 * task's state under its lock, reuses a result already on disk or chooses a folder, then calls
 * ExecImpl until one attempt succeeds, the attempts run out or the shared context is cancelled.
 * Cancel and Abandon act on that same context, which the download and the unpacking also receive.
 * Task fields are read and written under the task's lock, the folder under folderMutex, and the
 * update callback runs with neither held here.
 */
#include "Analysis/TaskSyncAnalysisImpl.h"

#include <QFile>
#include <QMutexLocker>
#include <QThread>
#include <QtConcurrent>

#include <chrono>

#include <glog/logging.h>

#include <Utils/FileSystem.h>
#include <Utils/Http.h>
#include <Utils/TransportFailure.h>
#include <Utils/Zip.h>

#include "Common/VendrelTiming.h"
#include "Model/TaskFiles.h"
#include "Session/Session.h"

namespace {

// The service's status of a completed task.
constexpr int kCompleted = 100;
// With the default cloudResultRetryPause of 1000 ms, ten failed attempts add about 10 seconds of
// pauses to their own running time, since the last failure is followed by a pause too.
constexpr int kAttempts = 10;

std::string ProgressText(const Sync::Speed::Type& speed)
{
    return std::to_string(speed->percent) + " " + std::to_string(speed->totalSize) + " " + speed->speedText;
}

} // namespace

// The context exists from construction, so a Cancel that comes before Exec is seen by the check
// ahead of the first attempt.
TaskSyncAnalysisImpl::TaskSyncAnalysisImpl(std::shared_ptr<Model::TaskAnalysis> task, Update update)
    : context(Sync::Context::New())
    , task(std::move(task))
    , update(std::move(update))
{
}

void TaskSyncAnalysisImpl::Exec()
{
    std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> info;
    int status = 0;
    {
        // Copying the shared pointer keeps this info alive after the lock is released, even if the
        // task is given another one meanwhile.
        auto lock = task->Lock();
        info = task->taskInfo;
        status = task->status;
    }
    // Not finished on the service yet, or already read: a later list brings
    // a new job.
    if (!info || info->task_status() != kCompleted || status != 2)
        return;
    // "save_dir" comes from the service: the result goes there only when it
    // names one of our task folders, else into one of ours for this task.
    const QString saveDir = QString::fromUtf8(info->save_dir().c_str());
    const QString taskId = QString::fromUtf8(info->task_id().c_str());
    // Fetched before (the rows come anew with every list): read it again.
    if (const QString fetched = Model::TaskFiles::FetchFolder(saveDir, taskId); !fetched.isEmpty()) {
        SetFolder(fetched);
        task->LoadTips(fetched);
        update(task);
        return;
    }
    const auto made = Model::TaskFiles::MakeFetchFolder(saveDir, taskId);
    // An unusable folder fails the task at once, without going through the retries.
    if (!made) {
        LOG(ERROR) << "TaskSyncAnalysisImpl::Exec 云解析任务保存目录无效 " << info->save_dir() << " "
                   << made.error().toStdString();
        {
            auto lock = task->Lock();
            task->status = 3;
            task->message = (QStringLiteral("云解析任务保存目录无效: ") + saveDir).toHtmlEscaped();
        }
        update(task);
        return;
    }
    const QString folder = *made;
    // Recorded before the download starts, so GetResultDir already names the folder while it is
    // being filled.
    SetFolder(folder);
    if (folder != Model::TaskFiles::SaveDirFolder(saveDir))
        LOG(WARNING) << "TaskSyncAnalysisImpl::Exec 云解析任务保存目录不是本客户端的任务文件夹 " << info->save_dir()
                     << " 改存到 " << folder.toStdString();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (context->IsCancelled())
            return;
        if (ExecImpl(folder))
            return;
        // Sleeps in 20 ms steps instead of one long pause, so a cancel is noticed quickly.
        const auto end = std::chrono::steady_clock::now() + VendrelTiming::Get().cloudResultRetryPause;
        while (std::chrono::steady_clock::now() < end && !context->IsCancelled())
            QThread::msleep(20);
    }
    // A cancel during the last attempt or pause must not end as a failure: Cancel may have set
    // status 5, which the 3 below would overwrite.
    if (context->IsCancelled())
        return;
    {
        // Only the status changes here; the message stays the one the last failed attempt stored.
        auto lock = task->Lock();
        task->status = 3;
    }
    update(task);
}

bool TaskSyncAnalysisImpl::ExecImpl(const QString& folder)
{
    std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> info;
    {
        auto lock = task->Lock();
        info = task->taskInfo;
    }
    // Asked again on each attempt, so a retry does not depend on the url of an earlier reply.
    const auto reply = Session::Instance()->FindTaskMasterResult(info->task_id(), info->oss_service());
    if (!reply.basic().ok()) {
        LOG(ERROR) << "TaskSyncAnalysisImpl::ExecImpl 获取云解析任务结果url失败 " << reply.basic().msg();
        SetMessage(ReadableFailure(QString::fromUtf8(reply.basic().msg().c_str()),
                                   QString::fromUtf8(kServiceRequestFailed), "TaskSyncAnalysisImpl"));
        return false;
    }
    const QString package = FileSystem::Join({folder, Model::TaskFiles::kPackage});
    const auto downloaded =
        Http::Download(context, QString::fromUtf8(reply.url().c_str()), package, [](const Sync::Speed::Type& speed) {
            LOG(INFO) << "下载云解析任务结果进度 " << ProgressText(speed);
        });
    if (!downloaded) {
        LOG(ERROR) << "TaskSyncAnalysisImpl::ExecImpl 下载云解析任务结果失败 " << downloaded.error().toStdString();
        SetMessage(downloaded.error());
        return false;
    }
    const auto unpacked =
        Zip::Uncompress(context, package.toStdString(), folder.toStdString(), [](const Sync::Speed::Type& speed) {
            LOG(INFO) << "解压缩云解析任务结果进度 " << ProgressText(speed);
        });
    if (!unpacked) {
        LOG(ERROR) << "TaskSyncAnalysisImpl::ExecImpl 解压缩云解析任务结果失败 " << unpacked.error();
        SetMessage(QString::fromStdString(unpacked.error()));
        return false;
    }
    // The order matters: the package goes and the lock file is created only after unpacking
    // succeeded. A lock file that cannot be created is logged, and the attempt still counts as
    // successful.
    QFile::remove(package);
    QFile lock(FileSystem::Join({folder, Model::TaskFiles::kLock}));
    if (!lock.open(QIODevice::WriteOnly))
        LOG(ERROR) << "TaskSyncAnalysisImpl::ExecImpl 写入lock失败 " << lock.fileName().toStdString();
    lock.close();
    // Loaded before the update, so whoever is notified finds the tips in place.
    task->LoadTips(folder);
    update(task);
    return true;
}

void TaskSyncAnalysisImpl::SetMessage(const QString& message)
{
    auto lock = task->Lock();
    // Shown as rich text: the service's words stay text.
    task->message = message.toHtmlEscaped();
}

void TaskSyncAnalysisImpl::Cancel()
{
    // Comes first, so the local fetch is told to stop even when the service is not contacted
    // below.
    context->Cancel();
    std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> info;
    bool dismissed = false;
    {
        auto lock = task->Lock();
        info = task->taskInfo;
        dismissed = task->dismissed;
    }
    // Only a row the customer cancelled or submitted reaches the service.
    if (!dismissed || !info)
        return;
    const QStringList ids{QString::fromUtf8(info->task_id().c_str())};
    // For example, status 100 leads to a delete, while 60 sets the row to status 5 and sends a
    // cancel.
    if (info->task_status() >= kCompleted) {
        {
            auto lock = task->Lock();
            task->cancelRequested = true;
        }
        // The call blocks up to its deadline: never on the GUI thread.
        (void)QtConcurrent::run([ids] { Session::Instance()->DeleteTaskImpl(ids); });
    } else {
        {
            auto lock = task->Lock();
            task->status = 5;
        }
        (void)QtConcurrent::run([ids] { Session::Instance()->CancelTaskMasterImpl(ids); });
    }
}

void TaskSyncAnalysisImpl::Abandon()
{
    context->Cancel();
}

void TaskSyncAnalysisImpl::SetResultDir(QString) {}

void TaskSyncAnalysisImpl::SetFolder(const QString& folder)
{
    QMutexLocker lock(&folderMutex);
    fetchFolder = folder;
}

QString TaskSyncAnalysisImpl::GetResultDir() const
{
    {
        // Released before the task's lock is taken below, so the two locks are never nested here.
        QMutexLocker lock(&folderMutex);
        if (!fetchFolder.isEmpty())
            return fetchFolder;
    }
    std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> info;
    {
        auto lock = task->Lock();
        info = task->taskInfo;
    }
    // Without task info the result is an empty path.
    return info ? Model::TaskFiles::FetchFolder(QString::fromUtf8(info->save_dir().c_str()),
                                                QString::fromUtf8(info->task_id().c_str()))
                : QString();
}
