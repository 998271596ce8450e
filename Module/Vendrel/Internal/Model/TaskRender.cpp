#include "Model/TaskRender.h"

namespace Model {

namespace {

QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

} // namespace

TaskRender::Type TaskRender::NewTask(const std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>& task)
{
    auto row = std::make_shared<TaskRender>();
    row->task = task;
    return row;
}

std::shared_ptr<TaskRenderGroup> TaskRenderGroup::StartWith(const TaskRender::Type& first)
{
    auto group = std::make_shared<TaskRenderGroup>();
    if (first && first->task) {
        const auto& task = *first->task;
        group->id = Utf8(task.upload_task_id());
        group->appType = task.app_type();
        group->remark = Utf8(task.remark());
        group->sceneName = Utf8(task.scene_name());
        group->createTime = task.create_time();
    }
    return group;
}

void TaskRenderGroup::Add(const TaskRender::Type& row)
{
    if (!row || !row->task)
        return;
    const auto& task = *row->task;
    // An absent consume or sync_download reads as its default record: zeros.
    taskCount += 1;
    totalFrames += task.number_of_total();
    renderingFrames += task.number_of_rendering();
    succeedFrames += task.number_of_succeed();
    queueingFrames += task.number_of_queueing();
    failureFrames += task.number_of_failure();
    downloaded += task.sync_download().downloaded();
    downloadTotal += task.sync_download().total();
    // The sum is kept in 32 bits, as the tables show it.
    renderDuration = static_cast<int>(static_cast<qint64>(renderDuration) + task.render_duration());
    originalConsume += task.consume().original();
    virtualConsume += task.consume().virtual_();
    realConsume += task.consume().real();
    tasks.append(row);
}

} // namespace Model
