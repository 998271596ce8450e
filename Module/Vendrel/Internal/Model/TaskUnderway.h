#pragma once
// A row of the underway table: an upload still on its way or a render row
// (task or group). Every column has one getter, whatever the row holds.
#include <QString>

#include <memory>

#include "Common/ModuleTables.h"
#include "Model/TaskRender.h"
#include "Model/TaskUpload.h"

namespace Model {

struct TaskUnderway {
    using Type = std::shared_ptr<TaskUnderway>;

    bool isUpload = false;
    std::shared_ptr<TaskUpload> upload;
    TaskRender::Type render;

    static Type New(const std::shared_ptr<TaskUpload>& upload);
    static Type New(const TaskRender::Type& render);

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
    bool IsPaused() const;
    ::StatusStyle GetStatusStyle() const;
    // Uploads match on their scene name only; render rows as TaskRender::Match.
    bool Match(const QString& text) const;
};

} // namespace Model
