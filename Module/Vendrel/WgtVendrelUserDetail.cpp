#include "WgtVendrelUserDetail.h"

#include "ui_WgtVendrelUserDetail.h"

#include <QDesktopServices>
#include <QEvent>
#include <QUrl>

#include <Utils/Shadow.h>

#include "Controller/Controller.h"
#include "Session/Session.h"
#include "Session/WebSite.h"

WgtVendrelUserDetail::WgtVendrelUserDetail(QWidget* parent)
    : WgtTool(parent)
    , ui(new Ui::WgtVendrelUserDetail)
{
    ui->setupUi(this);
    Shadow::AddRecharge(ui->btnRecharge);
    SetPos(WgtTool::DropDown);

    connect(ui->btnLogout, &QToolButton::clicked, Controller::Instance(), &Controller::SglLogout);
    connect(ui->btnLogout, &QToolButton::clicked, this, &QWidget::close);
    connect(ui->btnRecharge, &QPushButton::clicked, this, [] { Session::Instance()->Recharge(); });
    connect(ui->btnWeb, &QToolButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl(WebSite::Root()));
        hide();
    });
    connect(ui->btnForgetPass, &QToolButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl(WebSite::Url(QStringLiteral("/member/account/toPage?page=forget"))));
        hide();
    });
}

WgtVendrelUserDetail::~WgtVendrelUserDetail()
{
    delete ui;
}

void WgtVendrelUserDetail::SetData(const QString& name, const QString& balance, const QImage& avatar)
{
    ui->labUserName->setText(name);
    ui->labBalance->setText(balance);
    ui->wgtUserIcon->image = avatar;
    ui->wgtUserIcon->update();
}

bool WgtVendrelUserDetail::event(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        hide();
    return WgtTool::event(event);
}
