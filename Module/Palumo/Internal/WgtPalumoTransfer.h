#pragma once
// The transfer list of the net disk: runs its uploads and downloads within
// the download quota, reports downloaded bytes, and has the storage used under
// the customer's prefix measured and reported on a worker of its own.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include <QString>

#include <Utils/Dialog.h>
#include <Utils/S3/Auth.h>
#include <Utils/Sync/Context.h>

class S3TransferView;

namespace Ui {
class WgtPalumoTransfer;
}

class WgtPalumoTransfer : public Dialog {
    Q_OBJECT

public:
    // One request for a storage measurement; never changed once queued.
    struct ReportStorageUsedEntry {
        int32_t userId = -1;
        int32_t region = 0;
        S3::Auth::Type auth;
        std::string bucket;
        std::string prefix;
    };
    // Measures the bytes under a prefix (S3::PrefixSize); cancelled when the dialog goes.
    using Measure = std::function<std::expected<int64_t, std::string>(
        const Sync::Context::Type& context, const S3::Auth::Type& auth, const std::string& bucket,
        const std::string& prefix)>;

    WgtPalumoTransfer();
    ~WgtPalumoTransfer() override;

    S3TransferView* GetTransferView() const;
    // Queues a storage report for the current region (GUI thread).
    void QueueStorageUsed();
    // Whether a download of `size` bytes fits the remaining download traffic.
    static std::expected<void, QString> CheckDownloadQuota(qint64 size);
    // Replaces the measurement (tests hold one in flight with it).
    void SetMeasure(Measure replacement);
    // Stops the transfers and the storage worker, cancelling what they do,
    // and waits for them until `deadline`; false when something still runs
    // then (module teardown).
    bool Stop(std::chrono::steady_clock::time_point deadline);
    // The account signed out or went offline: its transfers are stopped and
    // leave the list, and its waiting storage reports are dropped.
    void ClearAccount();

private:
    void StorageUsedWorker();
    void RequestStop();

    Ui::WgtPalumoTransfer* ui;
    std::list<std::shared_ptr<ReportStorageUsedEntry>> queue;
    std::mutex mutex;
    std::condition_variable condition;
    std::future<void> worker;
    // Under `mutex`: the stop request and the measurement in use.
    bool stop = false;
    Measure measure;
    // Cancels a measurement in flight when the dialog goes.
    Sync::Context::Type context;
};
