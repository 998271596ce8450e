/*
 * Supplies the form and the actions for the shared user detail pop-up, whose behaviour comes from
 * WgtUserDetail.
 */
#include "WgtPalumoUserDetail.h"

#include "Controller.h"
#include "ServiceSettings.h"
#include "Session/Session.h"
#include "ui_WgtPalumoUserDetail.h"

WgtPalumoUserDetail::WgtPalumoUserDetail(QWidget* parent)
    : WgtUserDetail(parent)
    , ui(new Ui::WgtPalumoUserDetail)
{
    ui->setupUi(this);
    // The nickname as the customer chose it, never as markup.
    ui->labUserName->setTextFormat(Qt::PlainText);
    // Both lists are matched by position, so their order matters. The site addresses are passed as
    // functions, so the setting is read when they are called, not when the pop-up is built.
    Wire({ui->labUserName, ui->labBalance, ui->wgtUserIcon, ui->btnRecharge, ui->btnLogout, ui->btnWeb,
          ui->btnForgetPass},
         {[]() { Session::Instance()->Recharge(); }, []() { emit Controller::Instance()->SglLogout(); },
          []() { return ServiceSettings::WebSite(); },
          []() { return ServiceSettings::WebSite() + "/user/account/forget.html"; }});
}

WgtPalumoUserDetail::~WgtPalumoUserDetail()
{
    delete ui;
}
