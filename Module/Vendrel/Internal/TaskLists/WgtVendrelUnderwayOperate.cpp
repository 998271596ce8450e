/*
 * Fills the operation cell of a row and carries out its buttons. SetData stores the row and shows
 * the buttons that suit it, and each click then acts on the stored row. An upload's state is
 * shared with the uploader, so status and stop flag are read and written under the upload's lock.
 * Continuing and uploading again both end in PushAgain, while the render buttons leave the cell
 * through the given callback or a Controller signal.
 */
#include "WgtVendrelUnderwayOperate.h"

#include "ui_WgtVendrelUnderwayOperate.h"

#include <glog/logging.h>

#include "Controller/Controller.h"
#include "Upload/Uploader.h"

WgtVendrelUnderwayOperate::WgtVendrelUnderwayOperate(std::function<void(const Model::TaskRender::Type&)> showSlave,
                                                     QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelUnderwayOperate)
{
    ui->setupUi(this);
    ui->btnStopUpload->SetData(QStringLiteral("暂停上传"), ":/Image/Vendrel/Stop.png");
    ui->btnReUpload->SetData(QStringLiteral("重新上传"), ":/Image/Vendrel/ReUpload.png");
    ui->btnShowSlave->SetData(QStringLiteral("查看子任务"), ":/Image/Vendrel/OperateShowSlave.png");
    ui->btnCancelUpload->SetData(QStringLiteral("取消上传"), ":/Image/Vendrel/TaskCancel.png");
    ui->btnMore->SetData(QStringLiteral("更多操作"), ":/Image/Vendrel/OperateMore.png");
    connect(ui->btnReUpload, &OperateButton::SglClicked, this, &WgtVendrelUnderwayOperate::ReUpload);
    connect(ui->btnStopUpload, &OperateButton::SglClicked, this, &WgtVendrelUnderwayOperate::StopOrContinue);
    connect(ui->btnCancelUpload, &OperateButton::SglClicked, this, &WgtVendrelUnderwayOperate::CancelUpload);
    // The buttons are connected once for the life of the cell, while its row may change between
    // upload and render task. Each handler therefore checks the kind of row at the click.
    connect(ui->btnShowSlave, &OperateButton::SglClicked, this, [this, showSlave] {
        if (row && !row->isUpload && showSlave)
            showSlave(row->render);
    });
    connect(ui->btnMore, &OperateButton::SglClicked, this, [this] {
        if (row && !row->isUpload)
            emit Controller::Instance()->SglUnderwayContextMenuRequest(row->render);
    });
}

WgtVendrelUnderwayOperate::~WgtVendrelUnderwayOperate()
{
    delete ui;
}

void WgtVendrelUnderwayOperate::SetData(const std::shared_ptr<Model::TaskUnderway>& newRow)
{
    // Nothing can be operated on a null row, a render row without its task or a group, so the
    // whole background is hidden. The later show() undoes this when the cell gets another row.
    if (!newRow || (!newRow->isUpload && (!newRow->render || newRow->render->isGroup))) {
        ui->wgtBackground->hide();
        return;
    }
    ui->wgtBackground->show();
    row = newRow;
    if (!row->isUpload) {
        ui->btnShowSlave->show();
        ui->btnMore->show();
        ui->btnCancelUpload->hide();
        ui->btnStopUpload->hide();
        ui->btnReUpload->hide();
        return;
    }
    int status = 0;
    bool paused = false;
    {
        // Both values are copied under one lock, so they belong to the same moment; the buttons
        // are set after it is released.
        auto lock = row->upload->Lock();
        status = row->upload->status;
        paused = row->upload->stopped;
    }
    ui->btnShowSlave->hide();
    ui->btnMore->hide();
    // Status 3 shows cancel and stop, status 7 shows cancel and upload again, and statuses 6 and 8
    // show no button at all. The three visibility conditions have to be changed together to keep
    // these sets.
    ui->btnCancelUpload->setVisible(status != 6 && status != 8);
    ui->btnReUpload->setVisible(status == 7);
    // The button keeps its last text and image, so both cases set them; otherwise "继续上传" would
    // stay after the upload resumed.
    if (paused)
        ui->btnStopUpload->SetData(QStringLiteral("继续上传"), ":/Image/Vendrel/Continue.png");
    else
        ui->btnStopUpload->SetData(QStringLiteral("暂停上传"), ":/Image/Vendrel/Stop.png");
    ui->btnStopUpload->setVisible(status < 6 || status > 8);
}

void WgtVendrelUnderwayOperate::PushAgain()
{
    {
        // The state is reset before the push, so the queued job starts from status 0 and not from
        // its old failure or stop. The inner block releases the lock before the uploader is
        // called.
        auto lock = row->upload->Lock();
        row->upload->status = 0;
        row->upload->stopped = false;
    }
    Uploader::Instance()->Push(row->upload);
    // Hidden at once, without waiting for the next SetData, so a second click can't queue the same
    // upload again.
    ui->btnReUpload->hide();
}

void WgtVendrelUnderwayOperate::ReUpload()
{
    if (!row || !row->isUpload)
        return;
    LOG(INFO) << "重新上传 " << row->GetTaskId().toStdString();
    PushAgain();
}

void WgtVendrelUnderwayOperate::StopOrContinue()
{
    if (!row || !row->isUpload)
        return;
    // The flag is read again at the click, because the upload may have changed since the button's
    // label was set.
    bool paused = false;
    {
        auto lock = row->upload->Lock();
        paused = row->upload->stopped;
    }
    // Stopping goes by task id, whereas continuing queues the upload object itself.
    if (!paused) {
        Uploader::Instance()->Stop(row->GetTaskId());
        return;
    }
    LOG(INFO) << "继续上传 " << row->GetTaskId().toStdString() << " " << row->GetSceneName().toStdString();
    PushAgain();
}

void WgtVendrelUnderwayOperate::CancelUpload()
{
    if (!row || !row->isUpload)
        return;
    LOG(INFO) << "取消上传 " << row->GetTaskId().toStdString() << " " << row->GetSceneName().toStdString();
    Uploader::Instance()->Delete(row->GetTaskId(), true);
}
