// The completed page's row menu: four entries for a group, the task's own
// entries for a task row. Each entry keeps a copy of what it acts on, taken
// when the menu is built.
#include "WgtVendrelCompleted.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>

#include "Common/MenuRunner.h"
#include "Download/DataStub.h"
#include "Session/Session.h"
#include "TaskEditor/WgtVendrelTaskArgsEditor.h"

namespace {

// Each entry sends the ids of all the group's tasks in one call; the flag of PauseSyncDownload is
// true to pause and false to start.
QMenu* GroupMenu(QWidget* parent, const Model::TaskRenderGroup& group)
{
    QStringList ids;
    for (const auto& member : group.tasks)
        ids << QString::fromUtf8(member->task->task_id().c_str());
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("暂停下载"), [ids] { Session::Instance()->PauseSyncDownload(ids, true); });
    menu->addAction(QStringLiteral("开始下载"), [ids] { Session::Instance()->PauseSyncDownload(ids, false); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("设置备注"), [ids] { Session::Instance()->UpdateTaskRemark(ids); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("删除任务"), [ids] { Session::Instance()->DeleteTask(ids); });
    return menu;
}

} // namespace

// Returns null for a null row, a group row without its group and a task row without its record.
// Otherwise the menu is a child of the page and goes with it unless deleted earlier.
QMenu* WgtVendrelCompleted::BuildContextMenu(const Row& row)
{
    if (!row)
        return nullptr;
    if (row->isGroup)
        return row->group ? GroupMenu(this, *row->group) : nullptr;
    if (!row->task)
        return nullptr;
    // The record is never changed once handed out: the entries may read it
    // after newer lists have come.
    const auto task = row->task;
    // The id is kept in both forms: the bytes for calls that take them, the QString for the label,
    // the clipboard and the calls that take a list.
    const std::string id = task->task_id();
    const QString idText = QString::fromUtf8(id.c_str());
    const auto copyId = [idText] { QGuiApplication::clipboard()->setText(idText); };
    auto* session = Session::Instance();

    auto* menu = new QMenu(this);
    menu->addAction(idText, copyId);
    menu->addSeparator();
    menu->addAction(QStringLiteral("复制订单号"), copyId);
    // Turns null when the page is destroyed, so that the entry then does nothing.
    const QPointer<WgtVendrelCompleted> page(this);
    menu->addAction(QStringLiteral("查看子任务"), [page, row] {
        if (page)
            page->SlotShowSlave(row);
    });
    menu->addAction(QStringLiteral("打开结果文件夹"), [task] { Download::DataStub::Instance()->OpenResultDir(task); });
    menu->addSeparator();
    const auto& download = task->sync_download();
    // Offered while something is left to fetch: 40 of 100 shows both entries, 100 of 100 or 0 of 0
    // neither.
    if (download.downloaded() < download.total()) {
        // The state is read once, when the menu is built. A paused task gets the entry that
        // continues and sends false, another the one that pauses and sends true.
        const bool paused = download.status() == pb::SYNC_DOWNLOAD_STATUS_PAUSED;
        menu->addAction(paused ? QStringLiteral("继续下载") : QStringLiteral("暂停下载"),
                        [session, idText, paused] { session->PauseSyncDownload({idText}, !paused); });
        menu->addAction(QStringLiteral("修改下载路径"), [session, id] { session->UpdateResultSaveDir(id); });
    }
    const pb::OSSService oss = task->oss_service();
    menu->addAction(QStringLiteral("复制整包下载链接"), [session, id, oss] { session->CopyResultUrl(id, oss); });
    menu->addSeparator();
    // Without failed frames there is nothing to copy or submit again.
    if (task->number_of_failure() != 0) {
        menu->addAction(QStringLiteral("复制失败帧范围"), [session, id] { session->CopyFailureFrame(id); });
        menu->addAction(QStringLiteral("重提失败帧"), [task] { WgtVendrelTaskArgsEditor::ResubmitFailureFrame(task); });
    }
    menu->addAction(QStringLiteral("克隆任务"), [task] { WgtVendrelTaskArgsEditor::Clone(task); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("设置备注"), [session, idText] { session->UpdateTaskRemark({idText}); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("删除任务"), [session, idText] { session->DeleteTask({idText}); });
    return menu;
}

// Reached through the controller's signal that SlotTableContextMenuRequest emits; BuildContextMenu
// only makes the menu, MenuRunner takes it from there.
void WgtVendrelCompleted::SlotShowContextMenu(const Model::TaskRender::Type& task)
{
    MenuRunner::Run(BuildContextMenu(task));
}
