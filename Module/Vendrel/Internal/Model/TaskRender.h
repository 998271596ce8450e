#pragma once
// Rows of the render-task tables: a single task as the asset sync delivers it,
// or a group row standing for every task of one upload with their sums.
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

#include "Common/ModuleTables.h"
#include "bs_proto.pb.h"

namespace Model {

struct TaskRenderGroup;

struct TaskRender {
    using Type = std::shared_ptr<TaskRender>;

    bool isGroup = false;
    // Group rows: the group is shown opened, its members below it.
    bool expanded = false;
    // Task rows: listed as a member below its opened group.
    bool inExpandedGroup = false;
    std::shared_ptr<TaskRenderGroup> group;
    // Shared with the session; never changed through a row.
    std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> task;

    // A task row for `task`.
    static Type NewTask(const std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>& task);

    // The displayed list of task rows `rows` (in display order): the tasks of
    // one upload become a group row in place of the first of them, followed
    // by its members when its id is in `expandedIds`.
    static QList<Type> Group(const QList<Type>& rows, const QSet<QString>& expandedIds);

    // Column texts of a task row or a group row.
    pb::AppType GetAppType() const;
    QString GetTaskId() const;
    QString GetSceneName() const;
    QString GetCameraName() const;
    QString GetRenderRange() const;
    QString GetRemark() const;
    QString GetCreateTime() const;
    QString GetTotalFrameNumber() const;
    QString GetSucceedFrameNumber() const;
    QString GetFailureFrameNumber() const;
    QString GetRenderFrameNumber() const;
    QString GetQueueFrameNumber() const;
    QString GetVirtualConsume() const;
    QString GetRealConsume() const;
    float GetOriginalConsumeValue() const;
    float GetRealConsumeValue() const;
    QString GetRenderDuration() const;
    bool IsPaused() const;
    // The service's colour and label of the task's status; empty for groups.
    ::StatusStyle StatusStyle() const;
    // Case-sensitive search: groups on their scene name, tasks on scene,
    // camera, id and remark. An empty text matches every row.
    bool Match(const QString& text) const;

    // Display forms of a time (seconds since the epoch), an amount and a
    // duration in seconds.
    static QString FormatTime(qint64 seconds);
    static QString FormatConsume(double amount);
    static QString FormatDuration(qint64 seconds);
};

struct TaskRenderGroup {
    QString id; // the upload_task_id the tasks share
    pb::AppType appType = pb::APP_TYPE_MAX;
    QString remark;
    QString sceneName;
    int taskCount = 0;
    int totalFrames = 0;
    int renderingFrames = 0;
    int succeedFrames = 0;
    int queueingFrames = 0;
    int failureFrames = 0;
    int downloaded = 0;
    int downloadTotal = 0;
    qint64 createTime = 0;
    int renderDuration = 0;
    float originalConsume = 0;
    float virtualConsume = 0;
    float realConsume = 0;
    QList<TaskRender::Type> tasks;

    // A group whose first task is `first`'s: id, app type, remark, scene name
    // and creation time from it, every counter 0 and no member yet.
    static std::shared_ptr<TaskRenderGroup> StartWith(const TaskRender::Type& first);
    // Adds the task row's counters to the sums and appends the row itself.
    void Add(const TaskRender::Type& row);
};

} // namespace Model
