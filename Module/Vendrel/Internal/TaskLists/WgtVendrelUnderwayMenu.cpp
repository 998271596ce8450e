// The row menu of the underway page: a group's six batch entries, or a
// task's entries chosen by its status, pause and download state when built.
// It runs through MenuRunner, as the menus of the other task pages do.
#include "WgtVendrelUnderway.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "Common/MenuRunner.h"
#include "Download/DataStub.h"
#include "Session/Session.h"
#include "TaskEditor/WgtUseNodeNumber.h"
#include "TaskEditor/WgtVendrelTaskArgsEditor.h"

namespace {

void CopyText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace

QMenu* WgtVendrelUnderway::BuildContextMenu(const Model::TaskRender::Type& task)
{
    if (!task)
        return nullptr;
    // The group test stands before the record test, so a group without a task record of its own
    // still gets its menu.
    if (task->isGroup)
        return BuildGroupMenu(task);
    // A row without its task record has nothing to act on.
    if (!task->task)
        return nullptr;
    return BuildTaskMenu(task);
}

QMenu* WgtVendrelUnderway::BuildGroupMenu(const Model::TaskRender::Type& task)
{
    // The ids are collected once and copied into each entry, so members that join the group later
    // are not touched. Null members are skipped, and a missing group leaves the list empty while
    // the entries still appear.
    QStringList ids;
    if (task->group)
        for (const auto& member : task->group->tasks)
            if (member)
                ids << member->GetTaskId();
    auto* menu = new QMenu(this);
    Session* session = Session::Instance();
    // The flag says whether to pause: true pauses and false resumes. No member's state is read
    // here, so both directions are offered, for downloads and for rendering alike.
    menu->addAction(QStringLiteral("暂停下载"), [ids, session] { session->PauseSyncDownload(ids, true); });
    menu->addAction(QStringLiteral("开始下载"), [ids, session] { session->PauseSyncDownload(ids, false); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("暂停渲染"), [ids, session] { session->PauseTask(ids, true); });
    menu->addAction(QStringLiteral("继续渲染"), [ids, session] { session->PauseTask(ids, false); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("设置备注"), [ids, session] { session->UpdateTaskRemark(ids); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("取消任务"), [ids, session] { session->CancelTaskMaster(ids); });
    return menu;
}

QMenu* WgtVendrelUnderway::BuildTaskMenu(const Model::TaskRender::Type& task)
{
    // Read once: the entries act on these values, whatever the list does
    // while the menu is open.
    const std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> record = task->task;
    const QString id = QString::fromUtf8(record->task_id().c_str());
    // The same id is kept in two forms: the QString for the clipboard and the calls that take id
    // lists, the std::string for the calls that take a single raw id.
    const std::string rawId = record->task_id();
    const int status = record->task_status();
    // A pause time of zero means that the task is not paused.
    const bool paused = record->pause_time() != 0;
    const bool downloadPaused = record->sync_download().status() == pb::SYNC_DOWNLOAD_STATUS_PAUSED;
    Session* session = Session::Instance();

    auto* menu = new QMenu(this);
    // The first entry shows the id itself as its text and copies it when chosen, as the entry for
    // the order number does.
    menu->addAction(id, [id] { CopyText(id); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("复制订单号"), [id] { CopyText(id); });
    // Naming the page as context ties the entry to it: once the page is destroyed, the lambda that
    // uses it can no longer run.
    menu->addAction(QStringLiteral("查看子任务"), this, [this, task] { SlotShowSlave(task); });
    // The lambda holds a share of the record, so the record outlives its removal from the rows for
    // as long as the menu exists.
    menu->addAction(QStringLiteral("打开结果文件夹"),
                    [record] { Download::DataStub::Instance()->OpenResultDir(record); });
    menu->addSeparator();
    // This relies on the numeric order of the states. A task waiting on its test frames gets
    // "确认测试帧", one in a lower state gets "跳过测试帧 全速渲染", and a higher state gets neither. Both
    // labels make the same ConfirmTestFrame call.
    if (status <= pb::TASK_MASTER_STATUS_TEST_FRAME_WAIT)
        menu->addAction(status == pb::TASK_MASTER_STATUS_TEST_FRAME_WAIT ? QStringLiteral("确认测试帧")
                                                                         : QStringLiteral("跳过测试帧 全速渲染"),
                        [rawId, session] { session->ConfirmTestFrame(rawId); });
    // The session calls back with the current and the maximum number, and the dialog, which lives
    // just for that call, returns the choice.
    menu->addAction(QStringLiteral("加机器"), [rawId, session] {
        session->AddTaskNodeNumber(
            rawId, [](int current, int maximum) { return WgtUseNodeNumber().SelectNodeNumber(current, maximum); });
    });
    // Label and action both come from the state read above, so they agree: with paused true the
    // entry reads "继续渲染" and calls PauseTask with false, even if the task was resumed elsewhere in
    // the meantime.
    menu->addAction(paused ? QStringLiteral("继续渲染") : QStringLiteral("暂停渲染"),
                    [id, paused, session] { session->PauseTask({id}, !paused); });
    menu->addSeparator();
    // The download entry follows the same pattern, with the pause flag taken from the sync
    // download and not from the rendering.
    menu->addAction(downloadPaused ? QStringLiteral("继续下载") : QStringLiteral("暂停下载"),
                    [id, downloadPaused, session] { session->PauseSyncDownload({id}, !downloadPaused); });
    menu->addAction(QStringLiteral("修改下载路径"), [rawId, session] { session->UpdateResultSaveDir(rawId); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("设置备注"), [id, session] { session->UpdateTaskRemark({id}); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("克隆任务"), [record] { WgtVendrelTaskArgsEditor::Clone(record); });
    menu->addAction(QStringLiteral("取消任务"), [id, session] { session->CancelTaskMaster({id}); });
    return menu;
}

void WgtVendrelUnderway::SlotShowContextMenu(const Model::TaskRender::Type& task)
{
    MenuRunner::Run(BuildContextMenu(task));
}
