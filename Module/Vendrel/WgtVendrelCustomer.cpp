#include "WgtVendrelCustomer.h"

#include "ui_WgtVendrelCustomer.h"

WgtVendrelCustomer::WgtVendrelCustomer(QWidget* parent)
    : WgtTool(parent)
    , ui(new Ui::WgtVendrelCustomer)
{
    ui->setupUi(this);
    SetPos(WgtTool::DropDown);
    // Closing a tool pop-up only hides it; a new one comes with every click.
    setAttribute(Qt::WA_DeleteOnClose);
}

WgtVendrelCustomer::~WgtVendrelCustomer()
{
    delete ui;
}
