/*
 * Picks how a completed task is shown: a fixed style before any download, then the style of the
 * download itself, with the task's own style as the fallback for a value outside the enum.
 */
#include "Logic/completed_task_entry.h"

#include <glog/logging.h>

StatusStyle CompletedTaskEntry::statusStyle() const
{
    switch (downloadState) {
    case ResultDownload::NotDownloaded:
        return {QStringLiteral("未下载"),
                QStringLiteral("#FDB553"),
                QStringLiteral("结果文件还未下载"),
                QStringLiteral(":/images/status_wait.png"),
                false,
                false};
    case ResultDownload::Started:
    case ResultDownload::Downloaded:
        return download.statusStyle();
    default:
        LOG(ERROR) << "任务状态不正确" << downloadState;
        return task.statusStyle();
    }
}
