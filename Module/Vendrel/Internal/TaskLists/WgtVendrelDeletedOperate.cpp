/*
 * Works on the row last given by SetData, which both click handlers read at click time, so the
 * connections are made once in the constructor. Cloning needs the row's task record, copying just
 * its id.
 */
#include "WgtVendrelDeletedOperate.h"

#include "ui_WgtVendrelDeletedOperate.h"

#include <QClipboard>
#include <QGuiApplication>

#include <Utils/ToolTip.h>

#include "TaskEditor/WgtVendrelTaskArgsEditor.h"

WgtVendrelDeletedOperate::WgtVendrelDeletedOperate(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelDeletedOperate)
{
    ui->setupUi(this);
    ui->btnClone->SetData(QStringLiteral("克隆任务"), ":/Image/Vendrel/OperateClone.png");
    ui->btnCopyOrder->SetData(QStringLiteral("复制订单号"), ":/Image/Vendrel/OperateCopyOrder.png");
    connect(ui->btnClone, &OperateButton::SglClicked, this, [this] {
        if (row && !row->isGroup && row->task)
            WgtVendrelTaskArgsEditor::Clone(row->task);
    });
    connect(ui->btnCopyOrder, &OperateButton::SglClicked, this, [this] {
        // No test for the task record, unlike the clone button: the id comes through GetTaskId of
        // the row itself.
        if (!row)
            return;
        QGuiApplication::clipboard()->setText(row->GetTaskId());
        ToolTip::Show(ui->btnCopyOrder, QStringLiteral("已复制"), 2);
    });
}

WgtVendrelDeletedOperate::~WgtVendrelDeletedOperate()
{
    delete ui;
}

void WgtVendrelDeletedOperate::SetData(const std::shared_ptr<Model::TaskRender>& newRow)
{
    row = newRow;
    // Set again for each row given, so a cell that showed a group gets its buttons back with a
    // task.
    ui->wgtBackground->setVisible(row && !row->isGroup);
}
