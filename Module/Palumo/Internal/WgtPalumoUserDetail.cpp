#include "WgtPalumoUserDetail.h"

#include <QDesktopServices>
#include <QEvent>
#include <QUrl>

#include <Utils/Shadow.h>

#include "Controller.h"
#include "ServiceSettings.h"
#include "Session/Session.h"
#include "ui_WgtPalumoUserDetail.h"

WgtPalumoUserDetail::WgtPalumoUserDetail(QWidget* parent)
    : WgtTool(parent)
    , ui(new Ui::WgtPalumoUserDetail)
{
    ui->setupUi(this);
    // The nickname as the customer chose it, never as markup.
    ui->labUserName->setTextFormat(Qt::PlainText);
    Shadow::AddRecharge(ui->btnRecharge);
    SetPos(WgtTool::DropDown);

    connect(ui->btnLogout, &QToolButton::clicked, Controller::Instance(), &Controller::SglLogout);
    connect(ui->btnLogout, &QToolButton::clicked, this, &QWidget::close);
    connect(ui->btnRecharge, &QPushButton::clicked, this, []() { Session::Instance()->Recharge(); });
    connect(ui->btnWeb, &QToolButton::clicked, this, [this]() {
        QDesktopServices::openUrl(QUrl(ServiceSettings::WebSite()));
        hide();
    });
    connect(ui->btnForgetPass, &QToolButton::clicked, this, [this]() {
        QDesktopServices::openUrl(QUrl(ServiceSettings::WebSite() + "/user/account/forget.html"));
        hide();
    });
}

WgtPalumoUserDetail::~WgtPalumoUserDetail()
{
    delete ui;
}

void WgtPalumoUserDetail::SetData(const QString& name, const QString& balance, const QImage& avatar)
{
    ui->labUserName->setText(name);
    ui->labBalance->setText(balance);
    ui->wgtUserIcon->image = avatar;
    ui->wgtUserIcon->update();
}

bool WgtPalumoUserDetail::event(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        hide();
    return QWidget::event(event);
}
