/*
 * Limits a spin box to the range from the present number to the maximum and returns the value only
 * if it was accepted and differs from the present one.
 */
#include "TaskEditor/WgtUseNodeNumber.h"

#include "ui_WgtUseNodeNumber.h"

#include "Controller/Controller.h"

WgtUseNodeNumber::WgtUseNodeNumber()
    : Dialog(Controller::Instance()->GetWidget(), false)
    , ui(new Ui::WgtUseNodeNumber)
{
    ui->setupUi(this);
    connect(ui->btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, &QDialog::accept);
}

WgtUseNodeNumber::~WgtUseNodeNumber()
{
    delete ui;
}

std::optional<int> WgtUseNodeNumber::SelectNodeNumber(int current, int max)
{
    ui->labMaxNumber->setText(QString::number(max));
    // In this order: a current number above the maximum leaves only the
    // maximum to choose.
    ui->spNumber->setMinimum(current);
    ui->spNumber->setMaximum(max);
    // With current 8 and max 5 the range is 5 to 5, so the value becomes 5 and accepting returns
    // it.
    ui->spNumber->setValue(current);
    if (exec() != QDialog::Accepted || ui->spNumber->value() == current)
        return std::nullopt;
    return ui->spNumber->value();
}
