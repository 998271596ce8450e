#include "WgtVendrelCustomer.h"

#include "ui_WgtVendrelCustomer.h"

#include <Utils/QrImage.h>

#include "Session/WebSite.h"

WgtVendrelCustomer::WgtVendrelCustomer(QWidget* parent)
    : WgtTool(parent)
    , ui(new Ui::WgtVendrelCustomer)
{
    ui->setupUi(this);
    // No contact QR comes from the service: the picture is the web site's.
    ui->labQR->setPixmap(QPixmap::fromImage(MakeQrImage(WebSite::Root(), ui->labQR->maximumWidth())));
    SetPos(WgtTool::DropDown);
    // Closing a tool pop-up only hides it; a new one comes with every click.
    setAttribute(Qt::WA_DeleteOnClose);
}

WgtVendrelCustomer::~WgtVendrelCustomer()
{
    delete ui;
}
