/*
 * Sets up the four action buttons of an analysis row and decides from the task's status which of
 * them show. SetData keeps the shared task, and the asset list, error and upload buttons later
 * open their dialogs on that kept task. Cancel works in a fixed order: it marks the task and
 * copies its key and folder under the lock, removes it from the analyzer, then deletes the folder
 * if it is one of ours.
 */
#include "WgtVendrelAnalysisOperate.h"

#include "ui_WgtVendrelAnalysisOperate.h"

#include <glog/logging.h>

#include <Utils/FileSystem.h>

#include "Analysis/Analyzer.h"
#include "Common/TaskFolders.h"
#include "TaskEditor/WgtVendrelAnalysisAssetList.h"
#include "TaskEditor/WgtVendrelAnalysisError.h"
#include "TaskEditor/WgtVendrelTaskArgsEditor.h"

namespace {

// Buttons shown per state: asset list, errors, upload (cancel always).
struct Shown {
    bool assetList;
    bool showErr;
    bool upload;
};

void Show(OperateButton* button, bool shown)
{
    if (shown)
        button->ShowContent();
    else
        button->HideContent();
}

} // namespace

WgtVendrelAnalysisOperate::WgtVendrelAnalysisOperate(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelAnalysisOperate)
{
    ui->setupUi(this);
    ui->btnAssetList->SetData(QStringLiteral("资产清单"), ":/Image/Vendrel/AssetList.png");
    ui->btnShowErr->SetData(QStringLiteral("查看错误"), ":/Image/Vendrel/AnalysisError.png");
    ui->btnUpload->SetData(QStringLiteral("上传任务"), ":/Image/Vendrel/AnalysisUpload.png");
    ui->btnCancel->SetData(QStringLiteral("取消任务"), ":/Image/Vendrel/TaskCancel.png");
    connect(ui->btnAssetList, &OperateButton::SglClicked, this, [this] { WgtVendrelAnalysisAssetList::Run(task); });
    connect(ui->btnShowErr, &OperateButton::SglClicked, this, [this] {
        WgtVendrelAnalysisError dialog(task);
        dialog.exec();
    });
    connect(ui->btnUpload, &OperateButton::SglClicked, this,
            [this] { WgtVendrelTaskArgsEditor::EditAnalysedTask(task); });
    connect(ui->btnCancel, &OperateButton::SglClicked, this, &WgtVendrelAnalysisOperate::Cancel);
}

WgtVendrelAnalysisOperate::~WgtVendrelAnalysisOperate()
{
    delete ui;
}

void WgtVendrelAnalysisOperate::SetData(const Model::TaskAnalysis::Type& row)
{
    task = row;
    int status = 0;
    {
        // Held only for the read, so the buttons are changed without the task's lock.
        auto lock = task->Lock();
        status = task->status;
    }
    // For example, 3 leaves the error button and cancel, 6 the asset list, upload and cancel,
    // while 4 shows all four.
    static const QMap<int, Shown> shownByState = {
        {0, {false, false, false}}, {1, {false, false, false}}, {2, {false, false, false}}, {3, {false, true, false}},
        {4, {true, true, true}},    {5, {false, false, false}}, {6, {true, false, true}},
    };
    const auto found = shownByState.constFind(status);
    if (found == shownByState.constEnd())
        return;
    Show(ui->btnAssetList, found->assetList);
    Show(ui->btnShowErr, found->showErr);
    Show(ui->btnUpload, found->upload);
    Show(ui->btnCancel, true);
}

void WgtVendrelAnalysisOperate::Cancel()
{
    // A click can come before the first SetData, when there is no task to cancel.
    if (!task)
        return;
    // The row may be rebuilt by the removal below: keep what is needed.
    const auto row = task;
    // Copied out so that the removal and the folder deletion run after the lock is released.
    QString key;
    QString dir;
    {
        auto lock = row->Lock();
        LOG(INFO) << "执行取消解析 " << row->scenePath.toStdString() << " " << row->resultDir.toStdString();
        row->dismissed = true;
        key = row->id;
        dir = row->resultDir;
    }
    Analyzer::Instance()->Remove(key);
    if (dir.isEmpty())
        return;
    // The folder came from a local RPC peer or from the service: only one of
    // our task folders is removed.
    const auto own = TaskFolders::CheckOwnFolder(dir);
    // A refusal leaves only the folder on disk; the removal from the analyzer has been asked for
    // already.
    if (!own) {
        LOG(INFO) << "保留非缓存文件夹 " << own.error().toStdString();
        return;
    }
    const auto removed = FileSystem::RemoveDir(*own);
    if (!removed)
        LOG(INFO) << "删除缓存文件夹失败 " << dir.toStdString() << " " << removed.error().toStdString();
}
