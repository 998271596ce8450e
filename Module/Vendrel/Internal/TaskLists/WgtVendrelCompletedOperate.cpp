/*
 * Keeps the row last given by SetData and reads it again at click time, so the two connections
 * made in the constructor serve whatever row the cell shows.
 */
#include "WgtVendrelCompletedOperate.h"

#include "ui_WgtVendrelCompletedOperate.h"

#include "Controller/Controller.h"
#include "TaskEditor/WgtVendrelTaskArgsEditor.h"

WgtVendrelCompletedOperate::WgtVendrelCompletedOperate(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelCompletedOperate)
{
    ui->setupUi(this);
    ui->btnClone->SetData(QStringLiteral("克隆任务"), ":/Image/Vendrel/OperateClone.png");
    ui->btnMore->SetData(QStringLiteral("更多操作"), ":/Image/Vendrel/OperateMore.png");
    connect(ui->btnClone, &OperateButton::SglClicked, this, [this] {
        // Clone is handed the task record, so a row that carries none does nothing here.
        if (row && !row->isGroup && row->task)
            WgtVendrelTaskArgsEditor::Clone(row->task);
    });
    connect(ui->btnMore, &OperateButton::SglClicked, this, [this] {
        if (row && !row->isGroup)
            emit Controller::Instance()->SglCompletedContextMenuRequest(row);
    });
}

WgtVendrelCompletedOperate::~WgtVendrelCompletedOperate()
{
    delete ui;
}

void WgtVendrelCompletedOperate::SetData(const std::shared_ptr<Model::TaskRender>& newRow)
{
    row = newRow;
    // A null row hides the buttons just as a group row does.
    ui->wgtBackground->setVisible(row && !row->isGroup);
}
