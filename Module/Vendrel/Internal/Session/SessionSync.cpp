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
    std::lock_guard control(data->sync.Control());
    // A loop of the previous session (still ending after going offline, or
    // never stopped) ends first, so exactly one loop runs.
    StopLoop();
    data->sync.Rearm();
    data->syncFailureTimes = 0;
    const int firstWait = SyncAsset();
    // The teardown may have come during the first pass, and found no loop to
    // stop.
    if (ModuleLife::Ended())
        return;
    data->sync.Launch("VendrelSync", [this, firstWait]() { SyncAssetLoop(firstWait); });
}

void Session::SyncAssetLoop(int wait)
{
    while (data->sync.Wait(wait * VendrelTiming::Get().syncSecond) && !ModuleLife::Ended())
        wait = SyncAsset();
    LOG(INFO) << "同步资产线程已退出";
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
    // A stop that came first leaves nothing to call.
    if (!data->sync.BeginCall([context]() { context->TryCancel(); }))
        return 1;
    bs::SyncAssetResp reply;
    const grpc::Status status = stub ? stub->SyncAsset(context.get(), request, &reply) : NotConnected();
    const bool stopped = data->sync.EndCall() || ModuleLife::Ended();
    const bool cancelled = stopped && status.error_code() == grpc::StatusCode::CANCELLED;
    // Cancelled by a stop or by the module's end: neither a failure nor a
    // reason to go offline.
    if (cancelled)
        return 1;

    auto goOffline = [this](const QString& reason) {
        data->sync.Stop();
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
            data->user = basic.user_info();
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
    data->sync.Wake();
}

bool Session::StopLoop(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    data->sync.Stop();
    return data->sync.Join(deadline);
}

void Session::StopSyncAsset(std::optional<std::chrono::milliseconds> limit)
{
    if (!data->sync.Started())
        return;
    LOG(INFO) << "Session::StopSyncAsset begin";
    // Cancel first: a start may hold the control lock for its first pass.
    data->sync.Stop();
    {
        // A start holds the control lock for its first pass, whose call the
        // cancel above (or the module's end) cuts short.
        std::optional<std::chrono::steady_clock::time_point> deadline;
        std::unique_lock control(data->sync.Control(), std::defer_lock);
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
