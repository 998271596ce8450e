/*
 * Shows the customer's nickname, balance and avatar, and opens a detail pop-up when the pointer
 * enters the avatar. The Controller's user signal refreshes the bar, and the pop-up copies its
 * content from the bar each time it opens, so it needs no user data of its own.
 */
#include "WgtPalumoUserBar.h"

#include <glog/logging.h>

#include <Utils/Shadow.h>

#include "Controller.h"
#include "PalumoTiming.h"
#include "Session/Session.h"
#include "WgtPalumoUserDetail.h"
#include "ui_WgtPalumoUserBar.h"

WgtPalumoUserBar::WgtPalumoUserBar(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtPalumoUserBar)
{
    detail = new WgtPalumoUserDetail(this);
    ui->setupUi(this);
    // The nickname as the customer chose it, never as markup.
    ui->labUserName->setTextFormat(Qt::PlainText);
    Shadow::AddRecharge(ui->btnRecharge);
    connect(ui->wgtUserIcon, &WgtUserIcon::SglEnter, this, &WgtPalumoUserBar::ShowDetail);
    connect(Controller::Instance(), &Controller::SglUserChanged, this, &WgtPalumoUserBar::SlotUserChanged);
    connect(ui->btnRecharge, &QToolButton::clicked, this, []() { Session::Instance()->Recharge(); });
}

WgtPalumoUserBar::~WgtPalumoUserBar()
{
    delete ui;
}

QString WgtPalumoUserBar::BalanceText(float balance)
{
    // %g drops trailing zeros and keeps six significant digits: 12.50 reads 12.5, and 1234567
    // reads 1.23457e+06.
    return QString("余额：%1").arg(QString::asprintf("%g", static_cast<double>(balance)));
}

void WgtPalumoUserBar::SlotUserChanged(const std::shared_ptr<pb::UserInfo>& user)
{
    ui->labUserName->setText(QString::fromUtf8(user->nickname().c_str()));
    ui->labBalance->setText(BalanceText(user->balance()));
    const QString avatar = QString::fromUtf8(user->avatar().c_str());
    // The log line is written only when ShowAvatar returns true, not on every user update.
    if (ui->wgtUserIcon->ShowAvatar(avatar, Session::Instance()->HttpContext(), PalumoTiming::Get().httpSeconds))
        LOG(INFO) << "开始下载用户头像 " << user->avatar();
}

void WgtPalumoUserBar::ShowDetail()
{
    detail->SetData(ui->labUserName->text(), ui->labBalance->text(), ui->wgtUserIcon->image);
    const QPoint corner = ui->wgtUserIcon->mapToGlobal(QPoint(0, 0));
    const int width = ui->wgtUserIcon->width();
    const int height = ui->wgtUserIcon->height();
    // Centres the pop-up under the avatar: with the icon at x 100 and 40 wide, a 200 wide pop-up
    // starts at 100 + 20 - 100 = 20.
    detail->move(corner.x() + width / 2 - detail->width() / 2, corner.y() + height);
    detail->show();
}
