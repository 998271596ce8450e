/*
 * Connects a bucket browser with a separate transfer window and shows how much storage and traffic
 * is used. Requests for downloads and uploads go from the browser to the transfer list, and
 * finished uploads come back as a refresh of the listing. A region change reloads the browser with
 * that region's credentials, bucket and prefix, while a change of rights only redraws the gauges.
 * Signing out and going offline both run ClearAccount.
 */
#include "WgtPalumoNetDisk.h"

#include <QGraphicsDropShadowEffect>

#include <algorithm>

#include <Utils/S3ObjectView.h>
#include <Utils/S3TransferView.h>

#include "Controller.h"
#include "OssAuth.h"
#include "Session/Session.h"
#include "WgtPalumoTransfer.h"
#include "ui_WgtPalumoNetDisk.h"

WgtPalumoNetDisk::WgtPalumoNetDisk(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtPalumoNetDisk)
{
    ui->setupUi(this);
    Controller* controller = Controller::Instance();
    ui->wgtView->mainWidget = controller->mainWidget;

    auto* shadow = new QGraphicsDropShadowEffect(ui->btnShowTransfer);
    shadow->setOffset(0, 0);
    shadow->setColor(Qt::lightGray);
    shadow->setBlurRadius(15);
    ui->btnShowTransfer->setGraphicsEffect(shadow);

    // Takes no parent here because its constructor hands the main widget to Dialog; that is why
    // the destructor below does not delete it.
    transfer = new WgtPalumoTransfer();
    S3ObjectView* view = ui->wgtView;
    S3TransferView* transfers = transfer->GetTransferView();
    connect(ui->btnShowTransfer, &QToolButton::clicked, transfer, &QWidget::show);
    // Slots run in the order they were connected, so the transfer is handed over first and the
    // window is shown after it.
    connect(view, &S3ObjectView::SglNeedDownload, transfers, &S3TransferView::Download);
    connect(view, &S3ObjectView::SglNeedDownload, transfer, &QWidget::show);
    connect(view, &S3ObjectView::SglNeedUpload, transfers, &S3TransferView::Upload);
    connect(view, &S3ObjectView::SglNeedUpload, transfer, &QWidget::show);
    // Deleting frees space, so the storage is measured again; for uploads the transfer window
    // connects this itself.
    connect(view, &S3ObjectView::SglDeleted, transfer, &WgtPalumoTransfer::QueueStorageUsed);
    connect(transfers, &S3TransferView::SglUploaded, view, &S3ObjectView::SlotBtnRefresh);
    connect(ui->btnPackUp, &QToolButton::clicked, this, &WgtPalumoNetDisk::SlotBtnPackUp);
    connect(ui->btnClose, &QToolButton::clicked, this, &WgtPalumoNetDisk::SlotBtnPackUp);
    connect(controller, &Controller::SglRegionChanged, this, &WgtPalumoNetDisk::SlotUpdateForm);
    connect(controller, &Controller::SglUserRightsChanged, this, &WgtPalumoNetDisk::SlotUpdateInfo);
    connect(controller, &Controller::SglLogout, this, &WgtPalumoNetDisk::ClearAccount);
    connect(controller, &Controller::SglOffline, this, &WgtPalumoNetDisk::ClearAccount);

    ui->btnPackUp->setIcon(QIcon(":/Image/Palumo/PackUp.png"));
    // The detail panel starts unfolded, and this button is shown only while the panel is folded.
    ui->btnPackUp->hide();
}

WgtPalumoNetDisk::~WgtPalumoNetDisk()
{
    delete ui;
}

bool WgtPalumoNetDisk::Stop(std::chrono::steady_clock::time_point deadline)
{
    ui->wgtView->Stop(std::chrono::milliseconds(0)); // cancelled at once, waited for below
    const bool transfersEnded = transfer->Stop(deadline);
    // Worked out after the transfers were waited for, so both share one deadline: with 3 s given
    // and 2 s used, the browser gets 1 s. Once the deadline has passed the value is negative and
    // is raised to 0 below.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The browser's Stop stands first, so it is called even when the transfers did not end in
    // time.
    return ui->wgtView->Stop(std::max(left, std::chrono::milliseconds(0))) && transfersEnded;
}

void WgtPalumoNetDisk::ClearAccount()
{
    ui->wgtView->Clear();
    // As before the first sign-in.
    ui->wgtStorageProgress->SetProgress(0);
    ui->labStorage->setText(tr("存储空间"));
    ui->wgtNetFlowProgress->SetProgress(0);
    ui->labNetFlow->setText(tr("下载流量"));
    transfer->ClearAccount();
}

// 1536 bytes give "1.50K"; 1048576 bytes are 1024K, which becomes 1.024 and reads "1.02M". Sizes
// below 1 KB stay in K, so 512 bytes read "0.50K".
QString WgtPalumoNetDisk::FormatSize(int64_t bytes)
{
    if (bytes == 0)
        return "-";
    double x = static_cast<double>(bytes) * (1.0 / 1024);
    QString unit = "K";
    // Exactly 1000K already moves on to "1.00M", while the later steps need more than 1000, so
    // exactly 1000M stays "1000.00M".
    if (x >= 1000) {
        unit = "M";
        x /= 1000;
        if (x > 1000) {
            unit = "G";
            x /= 1000;
            if (x > 1000) {
                unit = "T";
                x /= 1000;
            }
        }
    }
    return QString::number(x, 'f', 2) + unit;
}

void WgtPalumoNetDisk::SlotUpdateForm()
{
    const int region = Controller::Instance()->region;
    const pb::OssConfig config = Session::Instance()->GetOssConfig(region);
    // The browser gets access, bucket and prefix in one call, all from the same config, so they
    // cannot belong to different regions.
    ui->wgtView->UpdateData(OssAuth(config), QString::fromUtf8(config.bucket().c_str()),
                            QString::fromUtf8(config.uploadprefix().c_str()));
    SlotUpdateInfo();
    // Measuring is queued only when the region differs from the last one queued here; deletions
    // and uploads queue their own.
    if (region != lastRegion) {
        transfer->QueueStorageUsed();
        lastRegion = region;
    }
}

void WgtPalumoNetDisk::SlotUpdateInfo()
{
    const int region = Controller::Instance()->region;
    // A local copy, which must live as long as `storage`, an iterator into its map.
    const pb::UserRights rights = Session::Instance()->GetUserRights();
    const auto storage = rights.userrightsoss().find(region);
    // The rights may hold no entry for this region; the storage gauge and its text then stay as
    // they are, and only the traffic below is updated.
    if (storage != rights.userrightsoss().end()) {
        const pb::userRightsOss& oss = storage->second;
        // Divided as double, since whole-number division would drop the fraction: 5 used of 20
        // gives 25 percent.
        ui->wgtStorageProgress->SetProgress(static_cast<float>(static_cast<double>(oss.storagesize()) /
                                                               static_cast<double>(oss.storagesizequota()) * 100));
        ui->labStorage->setText(
            tr("存储空间已使用\n %1/%2").arg(FormatSize(oss.storagesize()), FormatSize(oss.storagesizequota())));
    }
    ui->wgtNetFlowProgress->SetProgress(static_cast<float>(static_cast<double>(rights.clientdownloadsize()) /
                                                           static_cast<double>(rights.clientdownloadsizequota()) *
                                                           100));
    ui->labNetFlow->setText(
        tr("下载流量已使用\n %1/%2")
            .arg(FormatSize(rights.clientdownloadsize()), FormatSize(rights.clientdownloadsizequota())));
}

void WgtPalumoNetDisk::SlotBtnPackUp()
{
    // isHidden tells whether the panel itself was hidden; isVisible would also be false while
    // another page of the stack is in front.
    if (ui->wgtDiskDetail->isHidden()) {
        ui->wgtDiskDetail->show();
        ui->btnPackUp->setToolTip(tr("收起详情页"));
        ui->btnPackUp->setIcon(QIcon(":/Image/Palumo/PackUp.png"));
        ui->btnPackUp->hide();
    } else {
        ui->wgtDiskDetail->hide();
        ui->btnPackUp->setToolTip(tr("展开详情页"));
        ui->btnPackUp->setIcon(QIcon(":/Image/Palumo/TurnOn.png"));
        ui->btnPackUp->show();
    }
}
