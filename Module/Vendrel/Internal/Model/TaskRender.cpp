/*
 * Turns the delivered tasks into table rows, sums the tasks of one upload, and produces the text
 * of each column. TaskRender::Group drives the summing: it opens a TaskRenderGroup with StartWith,
 * feeds it rows through Add, and then builds the list to display. The column getters choose by
 * isGroup and read through GroupOf or TaskOf, which supply an empty record for a null pointer, so
 * the getters need no null checks of their own.
 */
#include "Model/TaskRender.h"

#include <QDateTime>
#include <QHash>

#include "Session/Session.h"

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
    // Only the descriptive fields are taken here. The first row must still be passed to Add, or it
    // would be missing from the sums and from `tasks`.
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
    // A row without a task is neither counted nor stored, so taskCount always equals the size of
    // `tasks` when rows enter through here.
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

// Row operations: column texts, status style, search and grouping.

namespace Model {

namespace {

const bs::SyncAssetResp_TaskAsset_TaskInfo& TaskOf(const TaskRender& row)
{
    // The default instance lives as long as the program, so a reference to it can be returned.
    return row.task ? *row.task : bs::SyncAssetResp_TaskAsset_TaskInfo::default_instance();
}

const TaskRenderGroup& GroupOf(const TaskRender& row)
{
    // Static, because the function returns a reference, which would dangle with an ordinary local.
    static const TaskRenderGroup empty;
    return row.group ? *row.group : empty;
}

QString Text(const std::string& bytes)
{
    return QString::fromUtf8(bytes.c_str());
}

} // namespace

QString TaskRender::FormatTime(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString("MM-dd hh:mm");
}

QString TaskRender::FormatConsume(double amount)
{
    // Only zero and negative amounts become "-". A tiny positive one such as 0.0004 is shown as
    // "0.000", and 1.23456 as "1.235".
    return amount <= 0 ? QString("-") : QString::number(amount, 'f', 3);
}

QString TaskRender::FormatDuration(qint64 seconds)
{
    if (seconds <= 0)
        return QString("-");
    // Hours do not roll over into days. 3725 seconds give 3725 / 3600 = 1, 125 / 60 = 2 and 3725 %
    // 60 = 5, so "1时2分5秒"; 90000 seconds give 25 hours.
    return QString("%1时%2分%3秒").arg(seconds / 3600).arg(seconds % 3600 / 60).arg(seconds % 60);
}

pb::AppType TaskRender::GetAppType() const
{
    return isGroup ? GroupOf(*this).appType : TaskOf(*this).app_type();
}

QString TaskRender::GetTaskId() const
{
    return isGroup ? GroupOf(*this).id : Text(TaskOf(*this).task_id());
}

QString TaskRender::GetSceneName() const
{
    return isGroup ? GroupOf(*this).sceneName : Text(TaskOf(*this).scene_name());
}

QString TaskRender::GetCameraName() const
{
    // A group spans several tasks, so in place of a camera it shows their number, as in "共3个任务".
    return isGroup ? QString("共%1个任务").arg(GroupOf(*this).taskCount) : Text(TaskOf(*this).camera_name());
}

QString TaskRender::GetRenderRange() const
{
    return isGroup ? QString("共%1帧").arg(GroupOf(*this).totalFrames) : Text(TaskOf(*this).render_range());
}

QString TaskRender::GetRemark() const
{
    return isGroup ? GroupOf(*this).remark : Text(TaskOf(*this).remark());
}

QString TaskRender::GetCreateTime() const
{
    return FormatTime(isGroup ? GroupOf(*this).createTime : TaskOf(*this).create_time());
}

QString TaskRender::GetTotalFrameNumber() const
{
    // A group counts its tasks here; its frames are in the render range.
    return QString::number(isGroup ? GroupOf(*this).taskCount : TaskOf(*this).number_of_total());
}

QString TaskRender::GetSucceedFrameNumber() const
{
    return QString::number(isGroup ? GroupOf(*this).succeedFrames : TaskOf(*this).number_of_succeed());
}

QString TaskRender::GetFailureFrameNumber() const
{
    return QString::number(isGroup ? GroupOf(*this).failureFrames : TaskOf(*this).number_of_failure());
}

QString TaskRender::GetRenderFrameNumber() const
{
    return QString::number(isGroup ? GroupOf(*this).renderingFrames : TaskOf(*this).number_of_rendering());
}

QString TaskRender::GetQueueFrameNumber() const
{
    return QString::number(isGroup ? GroupOf(*this).queueingFrames : TaskOf(*this).number_of_queueing());
}

QString TaskRender::GetVirtualConsume() const
{
    return FormatConsume(isGroup ? GroupOf(*this).virtualConsume : TaskOf(*this).consume().virtual_());
}

QString TaskRender::GetRealConsume() const
{
    return FormatConsume(GetRealConsumeValue());
}

float TaskRender::GetOriginalConsumeValue() const
{
    return isGroup ? GroupOf(*this).originalConsume : TaskOf(*this).consume().original();
}

float TaskRender::GetRealConsumeValue() const
{
    return isGroup ? GroupOf(*this).realConsume : TaskOf(*this).consume().real();
}

QString TaskRender::GetRenderDuration() const
{
    return FormatDuration(isGroup ? GroupOf(*this).renderDuration : TaskOf(*this).render_duration());
}

bool TaskRender::IsPaused() const
{
    // A group row is never reported as paused, even when tasks in it are.
    return !isGroup && TaskOf(*this).pause_time() != 0;
}

::StatusStyle TaskRender::StatusStyle() const
{
    if (isGroup)
        return {};
    const auto& task = TaskOf(*this);
    // `auto` makes a copy, so the label set below changes this row's text only and not the
    // session's own description.
    auto desc = Session::Instance()->GetTaskStatusDesc(task.task_status());
    // For UE tasks this status gets a label of its own; the colour remains the one from the
    // session.
    if (task.task_status() == pb::TASK_MASTER_STATUS_LIGHT_MAP && task.app_type() == pb::APP_TYPE_UE)
        desc.set_desc("编译着色器");
    return {Text(desc.color()), Text(desc.desc())};
}

bool TaskRender::Match(const QString& text) const
{
    auto has = [&text](const QString& value) { return value.indexOf(text, 0, Qt::CaseSensitive) >= 0; };
    // The scene name of a group comes from its first task, so a text found only in another
    // member's camera, id or remark does not match the group row.
    if (isGroup)
        return has(GroupOf(*this).sceneName);
    const auto& task = TaskOf(*this);
    return has(Text(task.scene_name())) || has(Text(task.camera_name())) || has(Text(task.task_id())) ||
           has(Text(task.remark()));
}

QList<TaskRender::Type> TaskRender::Group(const QList<Type>& rows, const QSet<QString>& expandedIds)
{
    auto keyOf = [](const Type& row) { return row && row->task ? Text(row->task->upload_task_id()) : QString(); };

    // Two passes are needed, because the tasks of one upload may lie anywhere in `rows` and the
    // sums must be complete before the group row is placed. Rows A1, B1, A2 with A expanded become
    // group A, A1, A2, B1: A2 moves up to its group and is skipped at its old place.
    QHash<QString, std::shared_ptr<TaskRenderGroup>> groups;
    for (const Type& row : rows) {
        if (!row)
            continue;
        const QString key = keyOf(row);
        // operator[] inserts a null pointer for a new key, so null marks the first row of an
        // upload. The reference lets the assignment below store the group in the hash.
        auto& group = groups[key];
        if (!group)
            group = TaskRenderGroup::StartWith(row);
        group->Add(row);
    }

    QList<Type> result;
    QSet<QString> placed;
    for (const Type& row : rows) {
        if (!row)
            continue;
        const QString key = keyOf(row);
        if (placed.contains(key))
            continue;
        placed.insert(key);
        // The first pass entered a group for the key of every non-null row, so this lookup cannot
        // come back null.
        const auto& group = groups.value(key);
        // A lone task is listed as itself, without a group row, even when its upload id is in
        // `expandedIds`.
        if (group->taskCount <= 1) {
            result.append(row);
            continue;
        }
        // Group rows are new objects on each call, so the opened state has to come from
        // `expandedIds` and not from an earlier row.
        auto groupRow = std::make_shared<TaskRender>();
        groupRow->isGroup = true;
        groupRow->group = group;
        result.append(groupRow);
        if (expandedIds.contains(key)) {
            groupRow->expanded = true;
            for (const Type& member : group->tasks) {
                // The members are the caller's own row objects, shared and not copied, so the flag
                // shows there too; nothing here sets it back to false.
                member->inExpandedGroup = true;
                result.append(member);
            }
        }
    }
    return result;
}

} // namespace Model
