// The ways into the task argument editor: an analysed task, a clone of a
// service task, and a clone that renders only a task's failed frames.
#include "TaskEditor/WgtVendrelTaskArgsEditor.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <Utils/FileSystem.h>
#include <Utils/MachineId.h>

#include "Analysis/Analyzer.h"
#include "Common/TaskFolders.h"
#include "Controller/Controller.h"
#include "Model/TaskFiles.h"
#include "Session/Session.h"
#include "TaskEditor/WgtNodeTypeSelector.h"

namespace {

// Both ways into the editor write this value to "ClientInfo", replacing the version a cloned
// document brings along.
const QString kClientVersion = "6.0.2.4";

using ServiceTask = std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>;

// Merges values into the nested map under key and keeps its other entries. A missing key starts as
// an empty map and is created.
void SetSubKeys(QVariantMap& doc, const QString& key, const QVariantMap& values)
{
    // value() returns a copy, so the changed map has to be inserted again below.
    QVariantMap sub = doc.value(key).toMap();
    for (auto it = values.begin(); it != values.end(); ++it)
        sub.insert(it.key(), it.value());
    doc.insert(key, sub);
}

// Renders only `frameRange` of the row named like the task's camera.
void ActivateFrames(QVariantMap& doc, pb::AppType appType, const QString& camera, const QString& frameRange)
{
    // Maya documents spell the list and its keys differently, including the capital in "IsAct".
    const bool maya = appType == pb::APP_TYPE_MYA;
    const QString listKey = maya ? "RenderLayers" : "AllCameras";
    const QString nameKey = maya ? "LayerName" : "Name";
    const QString activeKey = maya ? "IsAct" : "isAct";
    QVariantList rows = doc.value(listKey).toList();
    for (QVariant& value : rows) {
        QVariantMap row = value.toMap();
        const bool match = row.value(nameKey).toString() == camera;
        if (match)
            row["RendFrames"] = frameRange;
        // Also switches the other rows off. If no row has the name, none stays active and the
        // editor's OK asks for a choice.
        row[activeKey] = match;
        // row is a copy; assigning it through the reference updates the list element.
        value = row;
    }
    doc.insert(listKey, rows);
}

// A new folder in the clone folder; two clones in one second get "_1",
// "_2", ... behind the time stamp.
QString MakeCloneFolder()
{
    // On 5 March at 14:07:09 the name is "vendrel_0305140709".
    const QString base = FileSystem::Join(
        {TaskFolders::CloneFolder(), "vendrel_" + QDateTime::currentDateTime().toString("MMddhhmmss")});
    QString folder = base;
    for (int n = 1; QFileInfo::exists(folder); ++n)
        folder = QString("%1_%2").arg(base).arg(n);
    QDir().mkpath(folder);
    return folder;
}

} // namespace

void WgtVendrelTaskArgsEditor::EditAnalysedTask(const std::shared_ptr<Model::TaskAnalysis>& task)
{
    // The dialog works from this copy, so the task need not stay locked while the customer edits.
    const Model::TaskAnalysis snapshot = task->Snapshot();
    const auto read = FileSystem::ReadJsonFile(FileSystem::Join({snapshot.resultDir, Model::TaskFiles::kTaskInfo}));
    if (!read) {
        Controller::Instance()->ShowError("上传失败", "读取文件失败，请尝试重新提交任务。" + read.error());
        return;
    }
    QVariantMap doc = read->toMap();
    SetSubKeys(doc, "ClientInfo", {{"Version", kClientVersion}, {"MacAddr", Utils::GetMacAddr()}});
    WgtVendrelTaskArgsEditor editor(doc, snapshot.appType, snapshot.resultDir);
    // Cancelling returns before the task is marked or removed, so it stays with the analyzer.
    if (editor.exec() != QDialog::Accepted)
        return;
    {
        // The inner block releases the lock before Remove and the signal, so neither runs while
        // this function holds it.
        const auto lock = task->Lock();
        task->dismissed = true;
    }
    Analyzer::Instance()->Remove(snapshot.id);
    // The last argument is the id of the cloned task, empty here because the task is new.
    emit Controller::Instance()->SglUploadNewTask(snapshot.appType, snapshot.resultDir, "");
}

void WgtVendrelTaskArgsEditor::Clone(const ServiceTask& task)
{
    // An empty range keeps the frames and active rows of the stored task.
    CloneImpl(task, QString());
}

void WgtVendrelTaskArgsEditor::ResubmitFailureFrame(const ServiceTask& task)
{
    // Copied into the request lambda, which then does not depend on this function's locals.
    const std::string taskId = task->task_id();
    Controller::Instance()->RunWithWait<bs::FindFailedFrameRangeResp>(
        [taskId] { return Session::Instance()->FindFailedFrameRange(taskId); },
        [task](bs::FindFailedFrameRangeResp* reply) {
            if (!reply->basic().ok()) {
                Controller::Instance()->ShowError("获取任务失败帧范围失败",
                                                  QString::fromStdString(reply->basic().msg()));
                return;
            }
            if (reply->frame_range().empty()) {
                Controller::Instance()->ShowError("错误", "该任务没有失败帧");
                return;
            }
            // Chains a second request: the failed frames are known first, then the clone
            // configuration is fetched and narrowed to them.
            CloneImpl(task, QString::fromStdString(reply->frame_range()));
        });
}

void WgtVendrelTaskArgsEditor::CloneImpl(const ServiceTask& task, const QString& frameRange)
{
    const std::string taskId = task->task_id();
    Controller::Instance()->RunWithWait<bs::FindTaskCloneConfigResp>(
        [taskId] { return Session::Instance()->FindTaskCloneConfig(taskId); },
        [task, frameRange](bs::FindTaskCloneConfigResp* reply) {
            if (!reply->basic().ok()) {
                Controller::Instance()->ShowError("查询任务克隆参数失败", QString::fromStdString(reply->basic().msg()));
                return;
            }
            // Empty when no node type was chosen, which ends the clone. The inner block destroys
            // the selector before the editor opens.
            std::optional<int> nodeType;
            {
                WgtNodeTypeSelector selector(*reply);
                nodeType = selector.SelectNodeType();
            }
            if (!nodeType)
                return;
            // Text that is no JSON object gives an empty map, which the calls below then fill with
            // their own keys only.
            QVariantMap doc =
                QJsonDocument::fromJson(QByteArray::fromStdString(reply->task_json())).object().toVariantMap();
            const QString sourceId = QString::fromStdString(task->task_id());
            SetSubKeys(doc, "ClientInfo",
                       {{"Version", kClientVersion}, {"MacAddr", Utils::GetMacAddr()}, {"CloneFrom", sourceId}});
            // The chosen node type replaces the stored one; the remaining scene settings come from
            // the source task.
            SetSubKeys(doc, "SceneInfo", {{"HardwareId", *nodeType}});
            if (!frameRange.isEmpty())
                ActivateFrames(doc, task->app_type(), QString::fromStdString(task->camera_name()), frameRange);
            // Made only after a node type is chosen; the editor writes its files here and the
            // upload signal passes the same folder on.
            const QString folder = MakeCloneFolder();
            WgtVendrelTaskArgsEditor editor(doc, task->app_type(), folder);
            if (editor.exec() == QDialog::Accepted)
                emit Controller::Instance()->SglUploadNewTask(task->app_type(), folder, sourceId);
        });
}
