/*
 * Copies service task messages into plain records and sorts them by status into finished and
 * underway ones. build walks the task map, converts each entry with fromService and lets
 * isCompletedStatus choose the container. Both containers are added to, not cleared, so the caller
 * passes empty ones for a fresh picture.
 */
#include "application/task_entry.h"

#include <QString>

TaskEntry TaskEntry::fromService(const pb::ClientTaskEntry& entry)
{
    TaskEntry task;
    task.taskId = entry.taskid();
    task.sceneName = entry.scenename();
    task.cameraName = entry.cameraname();
    task.renderType = entry.rendertype();
    task.status = entry.status();
    task.createAt = entry.createat();
    task.startAt = entry.startat();
    task.completedAt = entry.completedat();
    task.sourceFileSize = entry.sourcefilesize();
    // A width of 1920 and a height of 1080 give "1920 × 1080".
    task.resolution = QString::fromUtf8("%1 × %2").arg(entry.renderwidth()).arg(entry.renderheight()).toStdString();
    task.renderParams.CopyFrom(entry.renderparams());
    task.nodeType = entry.nodetype();
    task.nodeTypeDesc = entry.nodetypedesc();
    // An empty message adds no tip, so the list has no blank line.
    if (!entry.tipmsg().empty())
        task.tips << QString::fromStdString(entry.tipmsg());
    task.realtimeConsume = entry.consumeactual();
    task.consumeOriginal = entry.consumeoriginal();
    task.consumeActual = entry.consumeactual();
    task.realCost = entry.realcost();
    task.useSeconds = entry.useseconds();
    task.consumeDiscountDesc = entry.consumediscountdesc();
    task.consumeTicketDesc = entry.consumeticketdesc();
    task.consumeTicketOffset = entry.consumeticketoffset();
    task.resultPackageUrl = entry.resultpackageurl();
    task.resultSavePath = entry.resultsavepath();
    // The service sends moments; the record keeps just whether one was set, 0 meaning it never
    // happened.
    task.arrears = entry.arrearsat() != 0;
    task.timedOut = entry.timeoutat() != 0;
    task.curMemoryPercent = entry.curmemoryprecent();
    task.maxMemoryPercent = entry.maxmemoryprecent();
    return task;
}

namespace taskRecords {

bool isCompletedStatus(int32_t status)
{
    // So 60 and 91 count as finished, while 50 and 70 are underway.
    return status == pb::Canceling || (status >= pb::SplitFailure && status <= pb::RenderSuccess);
}

void build(const pb::Assets& assets, UnderwayTaskList* underway, CompletedTaskMap* completed)
{
    for (const auto& [key, value] : assets.taskassets()) {
        Q_UNUSED(key);
        TaskEntry task = TaskEntry::fromService(value);
        if (isCompletedStatus(task.status)) {
            // The key is copied first, because the record that holds it is moved from in the next
            // statement.
            const std::string id = task.taskId;
            completed->try_emplace(id, std::move(task));
        } else {
            UnderwayTaskEntry row;
            row.kind = 1;
            row.task = std::move(task);
            underway->push_back(std::move(row));
        }
    }
}

} // namespace taskRecords
