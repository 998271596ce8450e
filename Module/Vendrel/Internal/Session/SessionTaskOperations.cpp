// Session: the task operations of the pages. Each asks first where it must,
// runs its service call behind the wait box and shows the outcome.
#include <QClipboard>
#include <QGuiApplication>

#include <Utils/FilePicker.h>
#include <Utils/MessageBox.h>
#include <Utils/Settings.h>

#include "Controller/Controller.h"
#include "Session/PerIdCall.h"
#include "Session/RechargePage.h"
#include "Session/Session.h"
#include "Session/SessionData.h"

namespace {

const QString kConfirmTitle = QStringLiteral("操作确认");
const QString kConfirmButton = QStringLiteral("确定");

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Returns true only when the user agrees. The operations below call it before any request is
// built, so a refusal leaves nothing to undo.
bool Confirm(const QString& question)
{
    return Controller::Instance()->ShowQuestion(kConfirmTitle, question, kConfirmButton);
}

// The common result step: the failure box, or an early sync pass when asked.
template <class Resp>
std::function<void(Resp*)> ShowOutcome(const QString& failureTitle, bool syncOnSuccess)
{
    // The captures are copies, because the returned function outlives the arguments of this call.
    return [failureTitle, syncOnSuccess](Resp* reply) {
        if (reply->basic().ok()) {
            // Waking the loop brings the changed tasks into the lists now instead of after the
            // current wait. Operations that pass false either have the loop woken elsewhere or
            // leave the change to the regular pass.
            if (syncOnSuccess)
                Session::Instance()->SyncAssetNow();
            return;
        }
        Controller::Instance()->ShowError(failureTitle, ServiceText(reply->basic().msg()));
    };
}

} // namespace

void Session::CancelTaskMaster(const QStringList& ids)
{
    if (!Confirm(QStringLiteral("确定要取消任务吗？")))
        return;
    // The per-id loop wakes the sync loop itself when any id succeeded.
    Controller::Instance()->RunWithWait<bs::CancelTaskMasterResp>(
        [this, ids]() { return CancelTaskMasterImpl(ids); },
        ShowOutcome<bs::CancelTaskMasterResp>(QStringLiteral("取消任务失败"), false));
}

// Sends one request that names the master task and all chosen subtasks, so there is one outcome
// for the whole selection, unlike the per-id operations.
void Session::CancelTaskSlave(const std::string& masterId, const QStringList& slaveIds)
{
    if (!Confirm(QString("确定要取消共%1个子任务吗？").arg(slaveIds.size())))
        return;
    // The ids are captured by value, so the call step does not depend on the caller's list still
    // being there.
    Controller::Instance()->RunWithWait<bs::CancelTaskSlaveResp>(
        [this, masterId, slaveIds]() {
            bs::CancelTaskSlaveReq request;
            request.set_master_id(masterId);
            for (const QString& id : slaveIds)
                request.add_task_list(Utf8(id));
            return Call(&bs::BS::Stub::CancelTaskSlave, std::move(request));
        },
        ShowOutcome<bs::CancelTaskSlaveResp>(QStringLiteral("取消子任务失败"), true));
}

// Asks no question first. On success the early sync pass shows the task's new state.
void Session::ConfirmTestFrame(const std::string& taskId)
{
    Controller::Instance()->RunWithWait<bs::ConfirmTestFrameResp>(
        [this, taskId]() {
            bs::ConfirmTestFrameReq request;
            request.set_task_id(taskId);
            return Call(&bs::BS::Stub::ConfirmTestFrame, std::move(request));
        },
        ShowOutcome<bs::ConfirmTestFrameResp>(QStringLiteral("确认测试帧失败"), true));
}

// Confirms the tasks one after another and collects every reply, so a refusal for one id does not
// keep the later ones from being tried. The result step then sums the replies up in at most one
// box.
void Session::BatchConfirmTestFrame(const QStringList& ids)
{
    Controller::Instance()->RunWithWait<QList<bs::ConfirmTestFrameResp>>(
        [this, ids]() {
            QList<bs::ConfirmTestFrameResp> replies;
            for (const QString& id : ids) {
                bs::ConfirmTestFrameReq request;
                request.set_task_id(Utf8(id));
                replies.append(Call(&bs::BS::Stub::ConfirmTestFrame, std::move(request)));
            }
            return replies;
        },
        [](QList<bs::ConfirmTestFrameResp>* replies) {
            bool anySucceeded = false;
            QString errorText;
            // Only the last failure's text is kept. If the first of three ids succeeds and the
            // others fail with "A" and "B", the lists are refreshed and the box shows "B".
            for (const auto& reply : *replies) {
                if (reply.basic().ok())
                    anySucceeded = true;
                else
                    errorText = ServiceText(reply.basic().msg());
            }
            // One wake covers the whole batch, and it happens even if other ids failed, since the
            // successful ones have already changed on the service.
            if (anySucceeded)
                Session::Instance()->SyncAssetNow();
            if (!errorText.isEmpty())
                Controller::Instance()->ShowError(QStringLiteral("确认测试帧失败"), errorText);
        });
}

// The count in the question is the number of chosen ids, and the same list then goes out in a
// single request through DeleteTaskImpl.
void Session::DeleteTask(const QStringList& ids)
{
    if (!Confirm(QString("已删除的任务将会移动到(已删除)选项卡, 您确定需要删除共%1个任务吗？").arg(ids.size())))
        return;
    Controller::Instance()->RunWithWait<bs::DeleteTaskResp>(
        [this, ids]() { return DeleteTaskImpl(ids); },
        ShowOutcome<bs::DeleteTaskResp>(QStringLiteral("删除任务失败"), true));
}

// Pausing and resuming use the same service method and differ only in the flag, which is set on
// every request beside the id.
void Session::PauseTask(const QStringList& ids, bool pause)
{
    const QString title = QStringLiteral("暂停任务失败");
    Controller::Instance()->RunWithWait<bs::PauseTaskResp>(
        [this, ids, pause, title]() {
            return PerIdCall::EachId(
                this, &bs::BS::Stub::PauseTask, ids,
                [pause](bs::PauseTaskReq& request, const std::string& id) {
                    request.set_task_id(id);
                    request.set_pause(pause);
                },
                Utf8(title));
        },
        ShowOutcome<bs::PauseTaskResp>(title, false));
}

void Session::PauseSyncDownload(const QStringList& ids, bool pause)
{
    // The title is put together from the direction, so `pause` false gives "继续同步下载失败". The same
    // text serves the per-id loop and the failure box.
    const QString title = (pause ? QStringLiteral("暂停") : QStringLiteral("继续")) + QStringLiteral("同步下载失败");
    Controller::Instance()->RunWithWait<bs::PauseSyncDownloadResp>(
        [this, ids, pause, title]() {
            return PerIdCall::EachId(
                this, &bs::BS::Stub::PauseSyncDownload, ids,
                [pause](bs::PauseSyncDownloadReq& request, const std::string& id) {
                    request.set_task_id(id);
                    request.set_pause(pause);
                },
                Utf8(title));
        },
        ShowOutcome<bs::PauseSyncDownloadResp>(title, false));
}

// Asks for the text once and then sets it on all chosen tasks, one request per id.
void Session::UpdateTaskRemark(const QStringList& ids)
{
    const auto remark = MessageBox::GetInputData(Controller::Instance()->GetWidget(), QStringLiteral("设置备注"),
                                                 QStringLiteral("请输入备注"), QStringLiteral("确定"));
    // Only a missing value ends the operation. A value that holds an empty text goes on and is
    // sent.
    if (!remark)
        return;
    // Encoded once up front, since the same bytes go into every request.
    const std::string text = Utf8(*remark);
    const QString title = QStringLiteral("设置备注失败");
    Controller::Instance()->RunWithWait<bs::UpdateTaskRemarkResp>(
        [this, ids, text, title]() {
            return PerIdCall::EachId(
                this, &bs::BS::Stub::UpdateTaskRemark, ids,
                [text](bs::UpdateTaskRemarkReq& request, const std::string& id) {
                    request.set_task_id(id);
                    request.set_remark(text);
                },
                Utf8(title));
        },
        ShowOutcome<bs::UpdateTaskRemarkResp>(title, false));
}

void Session::UpdateResultSaveDir(const std::string& taskId)
{
    const QString folder =
        FilePicker::GetExistingDirectory(Controller::Instance()->GetWidget(), QStringLiteral("修改下载路径"),
                                         Settings::Instance()->GetLastUsedPath(), QFileDialog::ShowDirsOnly);
    // An empty folder means that nothing was chosen. Returning before the next step keeps the
    // remembered path as it was.
    if (folder.isEmpty())
        return;
    // Stored before the call, so the next dialog starts here even if the service refuses the
    // change.
    Settings::Instance()->SetLastUsedPath(folder);
    Controller::Instance()->RunWithWait<bs::UpdateResultSaveDirResp>(
        [this, taskId, folder]() {
            bs::UpdateResultSaveDirReq request;
            request.set_task_id(taskId);
            request.set_save_dir(Utf8(folder));
            return Call(&bs::BS::Stub::UpdateResultSaveDir, std::move(request));
        },
        ShowOutcome<bs::UpdateResultSaveDirResp>(QStringLiteral("修改保存路径失败"), true));
}

// Runs in two stages: it first asks the service for the current and the highest count, then lets
// the chooser decide, and only then sends the new count. The second call starts from the first
// one's result step.
void Session::AddTaskNodeNumber(const std::string& taskId, const NodeCountChooser& chooser)
{
    Controller::Instance()->RunWithWait<bs::FindTaskUseNodeNumberResp>(
        [this, taskId]() { return FindTaskUseNodeNumber(taskId); },
        [this, taskId, chooser](bs::FindTaskUseNodeNumberResp* reply) {
            if (!reply->basic().ok()) {
                Controller::Instance()->ShowError(QStringLiteral("查询任务使用机器数量失败"),
                                                  ServiceText(reply->basic().msg()));
                return;
            }
            // A missing chooser is treated like a chooser that returns nothing: no request
            // follows. If the reply says 4 of at most 10 and the chooser returns 6,
            // SetTaskUseNodeNumber sends 6, the new total and not the difference.
            const std::optional<int> count = chooser ? chooser(reply->number(), reply->max_number()) : std::nullopt;
            if (count)
                SetTaskUseNodeNumber(taskId, *count);
        });
}

void Session::SetTaskUseNodeNumber(const std::string& taskId, int number)
{
    // The new count reaches the lists with the next regular sync pass.
    Controller::Instance()->RunWithWait<bs::SetTaskUseNodeNumberResp>(
        [this, taskId, number]() {
            bs::SetTaskUseNodeNumberReq request;
            request.set_task_id(taskId);
            request.set_number(number);
            return Call(&bs::BS::Stub::SetTaskUseNodeNumber, std::move(request));
        },
        ShowOutcome<bs::SetTaskUseNodeNumberResp>(QStringLiteral("设置任务使用机器数量失败"), false));
}

// Question, configuration lookup and choice of node type must all succeed before the task is
// submitted again, because doing so is charged anew. Leaving at any of these points sends no
// rerender request.
void Session::RerenderTask(const std::string& masterId, const QStringList& slaveIds, const NodeTypeChooser& chooser)
{
    if (!Confirm(QStringLiteral("任务重提后会重新计费，是否继续？")))
        return;
    Controller::Instance()->RunWithWait<bs::FindRerenderTaskConfigResp>(
        [this, masterId]() { return FindRerenderTaskConfig(masterId); },
        [this, masterId, slaveIds, chooser](bs::FindRerenderTaskConfigResp* reply) {
            if (!reply->basic().ok()) {
                Controller::Instance()->ShowError(QStringLiteral("重提任务失败"), ServiceText(reply->basic().msg()));
                return;
            }
            // The chooser gets the whole configuration reply by pointer, valid during this result
            // step, so it must not keep the pointer.
            const std::optional<pb::NodeType> nodeType = chooser ? chooser(reply) : std::nullopt;
            if (!nodeType)
                return;
            bs::RerenderTaskReq request;
            request.set_master_id(masterId);
            for (const QString& id : slaveIds)
                request.add_slave_id_list(Utf8(id));
            request.set_node_type(*nodeType);
            // Picks the overload below by its single request argument. That one starts its own
            // wait and shows its own outcome.
            RerenderTask(request);
        });
}

// Submits a finished request without asking. A caller that comes here directly has to get the
// user's consent to the new charge itself.
void Session::RerenderTask(const bs::RerenderTaskReq& request)
{
    Controller::Instance()->RunWithWait<bs::RerenderTaskResp>(
        [this, request]() { return Call(&bs::BS::Stub::RerenderTask, request); },
        ShowOutcome<bs::RerenderTaskResp>(QStringLiteral("重提任务失败"), true));
}

// Fetches the range through FindFailedFrameRange and puts it on the clipboard. On failure the
// clipboard keeps its former content.
void Session::CopyFailureFrame(const std::string& taskId)
{
    Controller::Instance()->RunWithWait<bs::FindFailedFrameRangeResp>(
        [this, taskId]() { return FindFailedFrameRange(taskId); },
        [](bs::FindFailedFrameRangeResp* reply) {
            if (!reply->basic().ok()) {
                Controller::Instance()->ShowError(QStringLiteral("获取失败帧范围失败"),
                                                  ServiceText(reply->basic().msg()));
                return;
            }
            const QString range = ServiceText(reply->frame_range());
            // Qt's clipboard belongs to the GUI thread, so this must stay in the result step and
            // not move into the step that makes the call.
            QGuiApplication::clipboard()->setText(range);
            Controller::Instance()->ShowError(QStringLiteral("复制失败帧范围"),
                                              QStringLiteral("已复制到剪切板: ") + range);
        });
}

// Follows the same pattern as CopyFailureFrame, but the box does not show the link itself: the
// clipboard is the only place the user gets it from.
void Session::CopyResultUrl(const std::string& taskId, pb::OSSService ossService)
{
    Controller::Instance()->RunWithWait<bs::FindTaskMasterResultResp>(
        [this, taskId, ossService]() { return FindTaskMasterResult(taskId, ossService); },
        [](bs::FindTaskMasterResultResp* reply) {
            if (!reply->basic().ok()) {
                Controller::Instance()->ShowError(QStringLiteral("获取整包下载链接失败"),
                                                  ServiceText(reply->basic().msg()));
                return;
            }
            QGuiApplication::clipboard()->setText(ServiceText(reply->url()));
            Controller::Instance()->ShowError(QStringLiteral("获取整包下载链接"),
                                              QStringLiteral("任务结果下载链接复制成功，请在两小时内访问。"));
        });
}

// The user id and the token are read when the page is opened, so it belongs to the sign-in of that
// moment. After the session has gone offline the id passed on is -1, while the token is still the
// last one.
void Session::Recharge()
{
    RechargePage::Open(Controller::Instance()->GetWidget(), RechargePage::Url(GetUserId(), TokenSnapshot()));
}
