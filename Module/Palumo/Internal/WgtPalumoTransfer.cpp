#include "WgtPalumoTransfer.h"

#include <algorithm>

#include <glog/logging.h>

#include <Utils/S3.h>
#include <Utils/S3TransferView.h>

#include "Controller.h"
#include "OssAuth.h"
#include "Session/Session.h"
#include "ThreadName.h"
#include "ui_WgtPalumoTransfer.h"

WgtPalumoTransfer::WgtPalumoTransfer()
    : Dialog(Controller::Instance()->mainWidget.data(), false)
    , ui(new Ui::WgtPalumoTransfer)
    , measure([](const Sync::Context::Type& context, const S3::Auth::Type& auth, const std::string& bucket,
                 const std::string& prefix) { return S3::PrefixSize(context, auth, bucket, prefix); })
    , context(Sync::Context::New())
{
    ui->setupUi(this);
    // A list beside the net disk, not a question: the page stays usable.
    setModal(false);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    ui->wgtView->SetHasAuthCallback([](qint64 size) { return CheckDownloadQuota(size); });
    ui->wgtView->SetDownloadedCallback([](qint64 bytes) { Session::Instance()->ReportDownloadSize(bytes); });
    connect(ui->wgtView, &S3TransferView::SglUploaded, this, &WgtPalumoTransfer::QueueStorageUsed);
    worker = std::async(std::launch::async, [this]() {
        NameThisThread("PalumoStorage");
        StorageUsedWorker();
    });
}

WgtPalumoTransfer::~WgtPalumoTransfer()
{
    // Without this the worker would wait for entries for ever and the
    // module's teardown with it.
    RequestStop();
    worker.wait();
    delete ui;
}

void WgtPalumoTransfer::RequestStop()
{
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    context->Cancel();
    condition.notify_all();
}

bool WgtPalumoTransfer::Stop(std::chrono::steady_clock::time_point deadline)
{
    RequestStop();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const bool transfersEnded = ui->wgtView->Stop(std::max(left, std::chrono::milliseconds(0)));
    return worker.wait_until(deadline) == std::future_status::ready && transfersEnded;
}

void WgtPalumoTransfer::ClearAccount()
{
    {
        std::lock_guard lock(mutex);
        queue.clear();
    }
    S3TransferView* view = ui->wgtView;
    // A batch may be in its report to the service: that is waited for behind
    // a wait box, never on the bare GUI thread.
    if (!view->Stop(std::chrono::milliseconds(0)))
        Controller::Instance()->ShowWait([view]() { view->Stop(); });
    view->Clear();
}

S3TransferView* WgtPalumoTransfer::GetTransferView() const
{
    return ui->wgtView;
}

std::expected<void, QString> WgtPalumoTransfer::CheckDownloadQuota(qint64 size)
{
    if (Controller::Instance()->internalUser)
        return {};
    const pb::UserRights rights = Session::Instance()->GetUserRights();
    const int64_t remaining = rights.clientdownloadsizequota() - rights.clientdownloadsize();
    if (remaining < size)
        return std::unexpected(QString("可下载流量不足，请联系客服处理。"));
    return {};
}

void WgtPalumoTransfer::SetMeasure(Measure replacement)
{
    std::lock_guard lock(mutex);
    measure = std::move(replacement);
}

void WgtPalumoTransfer::QueueStorageUsed()
{
    auto entry = std::make_shared<ReportStorageUsedEntry>();
    entry->userId = Session::Instance()->GetUserId();
    entry->region = Controller::Instance()->region;
    const pb::OssConfig config = Session::Instance()->GetOssConfig(entry->region);
    entry->auth = OssAuth(config);
    entry->bucket = config.bucket();
    entry->prefix = config.uploadprefix();
    {
        std::lock_guard lock(mutex);
        queue.push_back(entry);
    }
    condition.notify_one();
}

void WgtPalumoTransfer::StorageUsedWorker()
{
    for (;;) {
        std::shared_ptr<ReportStorageUsedEntry> entry;
        Measure measureNow;
        {
            std::unique_lock lock(mutex);
            while (!entry) {
                condition.wait(lock, [this]() { return stop || !queue.empty(); });
                if (stop)
                    return;
                const int user = Session::Instance()->GetUserId();
                entry = queue.front();
                queue.pop_front();
                if (entry->userId != user) {
                    entry.reset();
                    continue;
                }
                // Later requests of the same user and region are answered by
                // this one; those of another user are left over from before.
                queue.remove_if([&](const std::shared_ptr<ReportStorageUsedEntry>& other) {
                    return other->userId != user || other->region == entry->region;
                });
            }
            measureNow = measure;
        }
        const auto size = measureNow(context, entry->auth, entry->bucket, entry->prefix);
        if (context->IsCancelled())
            return;
        if (!size) {
            LOG(ERROR) << "获取前缀大小失败 " << entry->bucket << " " << size.error();
            continue;
        }
        // A figure measured for an account that has signed out since must
        // not be booked to the next one.
        if (Session::Instance()->GetUserId() != entry->userId)
            continue;
        Session::Instance()->ReportStorageUsed(static_cast<pb::OssArea>(entry->region), *size);
    }
}
