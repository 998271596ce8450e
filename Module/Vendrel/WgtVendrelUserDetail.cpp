/*
 * Hands the form's widgets and four actions to the base class's Wire, which must follow setupUi
 * because that creates the widgets. Logging out only emits the controller's signal, leaving the
 * work to whatever is connected to it.
 */
#include "WgtVendrelUserDetail.h"

#include "ui_WgtVendrelUserDetail.h"

#include "Controller/Controller.h"
#include "Session/Session.h"
#include "Session/WebSite.h"

WgtVendrelUserDetail::WgtVendrelUserDetail(QWidget* parent)
    : WgtUserDetail(parent)
    , ui(new Ui::WgtVendrelUserDetail)
{
    ui->setupUi(this);
    Wire({ui->labUserName, ui->labBalance, ui->wgtUserIcon, ui->btnRecharge, ui->btnLogout, ui->btnWeb,
          ui->btnForgetPass},
         {[] { Session::Instance()->Recharge(); }, [] { emit Controller::Instance()->SglLogout(); },
          [] { return WebSite::Root(); },
          [] { return WebSite::Url(QStringLiteral("/member/account/toPage?page=forget")); }});
}

WgtVendrelUserDetail::~WgtVendrelUserDetail()
{
    delete ui;
}
