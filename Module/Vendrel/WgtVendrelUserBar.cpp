/*
 * Fills the bar's labels and avatar whenever the controller announces a user change, and passes
 * the user's real-consume flag back to the controller. The pop-up takes its data from these
 * widgets, not from the user message: entering the avatar copies their current texts and image
 * into it just before it opens.
 */
#include "WgtVendrelUserBar.h"

#include "ui_WgtVendrelUserBar.h"

#include <glog/logging.h>

#include <Utils/Shadow.h>

#include "Common/ModuleLife.h"
#include "Controller/Controller.h"
#include "Session/Session.h"
#include "WgtVendrelUserDetail.h"

WgtVendrelUserBar::WgtVendrelUserBar(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelUserBar)
{
    ui->setupUi(this);
    Shadow::AddRecharge(ui->btnRecharge);
    detail = new WgtVendrelUserDetail(this);

    connect(ui->wgtUserIcon, &WgtUserIcon::SglEnter, this, &WgtVendrelUserBar::ShowDetail);
    connect(Controller::Instance(), &Controller::SglUserChanged, this, &WgtVendrelUserBar::SlotUserChanged);
    connect(ui->btnRecharge, &QToolButton::clicked, this, [] { Session::Instance()->Recharge(); });
}

WgtVendrelUserBar::~WgtVendrelUserBar()
{
    delete ui;
}

void WgtVendrelUserBar::SlotUserChanged(const bs::SyncAssetResp_BasicAsset_UserInfo& user)
{
    ui->labUserName->setText(QString::fromStdString(user.nick_name()));
    // A hidden balance is masked; a shown one has three decimals, so 12.5 reads R币：12.500.
    const QString balance =
        user.show_balance() ? QString::number(static_cast<double>(user.balance()), 'f', 3) : QStringLiteral("***");
    ui->labBalance->setText(QStringLiteral("R币：") + balance);
    Controller::Instance()->SetShowRealConsume(user.show_real_consume());

    const QString url = QString::fromStdString(user.icon_url());
    if (ui->wgtUserIcon->ShowAvatar(url, ModuleLife::Context(), 30))
        LOG(INFO) << "下载用户头像 " << user.icon_url();
}

void WgtVendrelUserBar::ShowDetail()
{
    detail->SetData(ui->labUserName->text(), ui->labBalance->text(), ui->wgtUserIcon->image);
    const QPoint at = ui->wgtUserIcon->mapToGlobal(QPoint(0, 0));
    const int w = ui->wgtUserIcon->width();
    const int h = ui->wgtUserIcon->height();
    // Placed once shown, when its layout has given it its final width.
    detail->show();
    // Centres the pop-up below the avatar: an avatar at x 100, 40 wide, and a pop-up 200 wide give
    // 100 + 20 - 100 = 20 as its left edge.
    detail->move(at.x() + w / 2 - detail->width() / 2, at.y() + h);
}
