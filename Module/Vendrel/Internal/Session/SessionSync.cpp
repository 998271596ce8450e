// Session: the asset-sync loop that keeps user and tasks in step.
#include <glog/logging.h>

#include "Common/ModuleLife.h"
#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"
#include "Session/Session.h"
#include "Session/SessionData.h"

namespace {

const char kOfflineReason[] = "网络状态不佳，请重新登录。";

} // namespace

void Session::StartSyncAsset()
{
    // The module is ending: no loop may start that nothing would stop.
    if (ModuleLife::Ended())
        return;
    std::lock_guard control(data->syncControl);
    // A loop of the previous session (still ending after going offline, or
    // never stopped) ends first, so exactly one loop runs.
    StopLoop();
    {
        std::lock_guard lock(data->syncMutex);
        data->syncStarted = true;
        data->syncStop = false;
        data->syncPending = false;
    }
    data->syncFailureTimes = 0;
    const int firstWait = SyncAsset();
    // The teardown may have come during the first pass, and found no loop to
    // stop.
    if (ModuleLife::Ended())
        return;
    data->syncFuture = std::async(std::launch::async, [this, firstWait]() { SyncAssetLoop(firstWait); });
}

void Session::SyncAssetLoop(int wait)
{
    for (;;) {
        {
            std::unique_lock lock(data->syncMutex);
            if (wait > 0) {
                const auto until = std::chrono::steady_clock::now() + wait * VendrelTiming::Get().syncSecond;
                data->syncCond.wait_until(lock, until, [this]() { return data->syncStop || data->syncPending; });
            }
            data->syncPending = false;
            if (data->syncStop || ModuleLife::Ended()) {
                LOG(INFO) << "同步资产线程已退出";
                return;
            }
        }
        wait = SyncAsset();
    }
}

int Session::SyncAsset()
{
    const VendrelTiming timing = VendrelTiming::Get();
    bs::SyncAssetReq request;
    std::shared_ptr<bs::BS::Stub> stub;
    {
        std::lock_guard lock(data->mutex);
        request.set_token(data->token);
        request.set_basic_asset_key(data->basicAssetKey);
        request.set_task_asset_key(data->taskAssetKey);
        stub = data->stub;
    }

    auto context = std::make_shared<grpc::ClientContext>();
    SetDeadline(context.get(), timing.syncDeadline);
    const CallCancel cancel(context.get());
    {
        // A stop that came first leaves nothing to call.
        std::lock_guard lock(data->syncMutex);
        if (data->syncStop)
            return 1;
        data->syncCall = context;
    }
    bs::SyncAssetResp reply;
    const grpc::Status status = stub ? stub->SyncAsset(context.get(), request, &reply) : NotConnected();
    bool cancelled = false;
    {
        std::lock_guard lock(data->syncMutex);
        data->syncCall.reset();
        cancelled = (data->syncStop || ModuleLife::Ended()) && status.error_code() == grpc::StatusCode::CANCELLED;
    }
    // Cancelled by a stop or by the module's end: neither a failure nor a
    // reason to go offline.
    if (cancelled)
        return 1;

    auto goOffline = [this](const QString& reason) {
        {
            std::lock_guard lock(data->syncMutex);
            data->syncStop = true;
        }
        {
            // The token stays: uploads still running use it.
            std::lock_guard lock(data->mutex);
            data->userId = -1;
        }
        emit Controller::Instance()->SglOffline(reason);
    };

    if (!status.ok()) {
        const int failures = ++data->syncFailureTimes;
        LOG(WARNING) << "Session::SyncAsset failure_times:" << failures << " error_code:" << status.error_code()
                     << " error_message:" << status.error_message();
        if (failures > timing.syncFailureLimit)
            goOffline(QString::fromUtf8(kOfflineReason));
        return 1;
    }
    if (!reply.basic().ok()) {
        LOG(ERROR) << "Session::SyncAsset service_reply:" << reply.basic().msg();
        goOffline(ServiceText(reply.basic().msg()));
        return 1;
    }

    data->syncFailureTimes = 0;
    if (reply.basic_asset().is_dirty()) {
        const auto& basic = reply.basic_asset();
        {
            std::lock_guard lock(data->mutex);
            data->userId = basic.user_info().user_id();
            data->basicAssetKey = basic.key();
        }
        emit Controller::Instance()->SglUserChanged(basic.user_info());
    }
    if (reply.task_asset().is_dirty()) {
        const auto& asset = reply.task_asset();
        {
            std::lock_guard lock(data->mutex);
            data->taskAssetKey = asset.key();
            // Stored records never change: an update stores a new copy.
            for (const auto& task : asset.add_task_list())
                data->taskMap[task.task_id()] = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>(task);
            data->taskStatusDescMap.clear();
            for (const auto& desc : asset.task_status_desc())
                data->taskStatusDescMap[desc.status()] = desc;
            data->nodeTypeDescMap.clear();
            for (const auto& desc : asset.node_type_desc())
                data->nodeTypeDescMap[desc.type()] = desc;
            data->syncDownloadStatusDescMap.clear();
            for (const auto& desc : asset.sync_download_status_desc())
                data->syncDownloadStatusDescMap[desc.status()] = desc;
            data->renderTypeDescMap.clear();
            for (const auto& desc : asset.render_type_desc())
                data->renderTypeDescMap[desc.type()] = desc;
        }
        NotifyTaskChanged();
    }
    return reply.sleep_seconds();
}

void Session::SyncAssetNow()
{
    std::lock_guard lock(data->syncMutex);
    // Remembered when no wait runs, so a wake-up during a pass is not lost.
    data->syncPending = true;
    data->syncCond.notify_all();
}

bool Session::StopLoop(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    {
        std::lock_guard lock(data->syncMutex);
        data->syncStop = true;
        if (data->syncCall)
            data->syncCall->TryCancel();
        data->syncCond.notify_all();
    }
    if (!data->syncFuture.valid())
        return true;
    if (!deadline) {
        data->syncFuture.wait();
        return true;
    }
    return data->syncFuture.wait_until(*deadline) == std::future_status::ready;
}

void Session::StopSyncAsset(std::optional<std::chrono::milliseconds> limit)
{
    {
        std::lock_guard lock(data->syncMutex);
        if (!data->syncStarted)
            return;
    }
    LOG(INFO) << "Session::StopSyncAsset begin";
    {
        // Cancel first: a start may hold the control lock for its first pass.
        std::lock_guard lock(data->syncMutex);
        data->syncStop = true;
        if (data->syncCall)
            data->syncCall->TryCancel();
        data->syncCond.notify_all();
    }
    {
        // A start holds the control lock for its first pass, whose call the
        // cancel above (or the module's end) cuts short.
        std::optional<std::chrono::steady_clock::time_point> deadline;
        std::unique_lock control(data->syncControl, std::defer_lock);
        if (limit) {
            deadline = std::chrono::steady_clock::now() + *limit;
            control.try_lock_until(*deadline);
        } else {
            control.lock();
        }
        if (!control.owns_lock() || !StopLoop(deadline)) {
            LOG(ERROR) << "Session::StopSyncAsset 同步资产线程未在时限内退出";
            return;
        }
    }
    {
        std::lock_guard lock(data->mutex);
        data->userId = -1;
    }
    LOG(INFO) << "Session::StopSyncAsset end";
}
