#include "WgtPalumoUserDetail.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QUrl>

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
    AddRechargeShadow(ui->btnRecharge);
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

void WgtPalumoUserDetail::AddRechargeShadow(QWidget* button)
{
    auto* shadow = new QGraphicsDropShadowEffect(button);
    shadow->setOffset(2, 5);
    shadow->setColor(Qt::lightGray);
    shadow->setBlurRadius(10);
    button->setGraphicsEffect(shadow);
}

bool WgtPalumoUserDetail::event(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        hide();
    return QWidget::event(event);
}
