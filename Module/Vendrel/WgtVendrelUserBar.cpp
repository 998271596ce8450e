#include "WgtVendrelUserBar.h"

#include "ui_WgtVendrelUserBar.h"

#include <QFutureWatcher>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

#include <Utils/Http.h>

#include <glog/logging.h>

#include "Common/ModuleLife.h"
#include "Controller/Controller.h"
#include "Session/Session.h"
#include "Shadow.h"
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
    const QString balance = user.show_balance() ? QString::number(static_cast<double>(user.balance()), 'f', 3)
                                                : QStringLiteral("***");
    ui->labBalance->setText(QStringLiteral("R币：") + balance);
    Controller::Instance()->SetShowRealConsume(user.show_real_consume());

    const QByteArray url = QByteArray::fromStdString(user.icon_url());
    if (url.isEmpty()) {
        avatarUrl.clear();
        ui->wgtUserIcon->image = QImage();
        ui->wgtUserIcon->update();
        return;
    }
    if (url == avatarUrl)
        return;
    avatarUrl = url;
    LOG(INFO) << "下载用户头像 " << url.toStdString();
    DownloadAvatar(url);
}

void WgtVendrelUserBar::DownloadAvatar(const QByteArray& url)
{
    auto* watcher = new QFutureWatcher<QByteArray>(this);
    connect(watcher, &QFutureWatcher<QByteArray>::finished, this, [this, watcher, url] {
        watcher->deleteLater();
        // A download of an address since replaced or cleared is stale.
        if (url != avatarUrl)
            return;
        QImage image;
        image.loadFromData(watcher->result());
        ui->wgtUserIcon->image = image;
        ui->wgtUserIcon->update();
    });
    watcher->setFuture(QtConcurrent::run([url]() -> QByteArray {
        const auto bytes = Http::ReadUrl(ModuleLife::Context(), QString::fromUtf8(url), {}, 30);
        if (!bytes) {
            LOG(ERROR) << "用户头像下载失败" << url.toStdString() << " " << bytes.error().toStdString();
            return {};
        }
        return *bytes;
    }));
}

void WgtVendrelUserBar::ShowDetail()
{
    detail->SetData(ui->labUserName->text(), ui->labBalance->text(), ui->wgtUserIcon->image);
    const QPoint at = ui->wgtUserIcon->mapToGlobal(QPoint(0, 0));
    const int w = ui->wgtUserIcon->width();
    const int h = ui->wgtUserIcon->height();
    // Placed once shown, when its layout has given it its final width.
    detail->show();
    detail->move(at.x() + w / 2 - detail->width() / 2, at.y() + h);
}
