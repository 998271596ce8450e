#include "Analysis/TaskSyncAnalysisImpl.h"

#include <glog/logging.h>

#include "Model/TaskFiles.h"

namespace {

// The service's status of a completed task.
constexpr int kCompleted = 100;

} // namespace

TaskSyncAnalysisImpl::TaskSyncAnalysisImpl(std::shared_ptr<Model::TaskAnalysis> task, Update update)
    : task(std::move(task))
    , update(std::move(update))
{
}

void TaskSyncAnalysisImpl::Exec()
{
    std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> info;
    int status = 0;
    {
        auto lock = task->Lock();
        info = task->taskInfo;
        status = task->status;
    }
    // Not finished on the service yet, or already read: a later list brings
    // a new job.
    if (!info || info->task_status() != kCompleted || status != 2)
        return;
    // The fetch of the result package joins here with the analysis page.
    LOG(WARNING) << "TaskSyncAnalysisImpl::Exec 云解析结果下载尚未接入 " << info->task_id();
}

void TaskSyncAnalysisImpl::Cancel()
{
    // Deleting or stopping the service's task joins here with the analysis
    // page.
}

void TaskSyncAnalysisImpl::SetResultDir(QString) {}

QString TaskSyncAnalysisImpl::GetResultDir() const
{
    std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> info;
    {
        auto lock = task->Lock();
        info = task->taskInfo;
    }
    return info ? Model::TaskFiles::SaveDirFolder(QString::fromUtf8(info->save_dir().c_str())) : QString();
}
