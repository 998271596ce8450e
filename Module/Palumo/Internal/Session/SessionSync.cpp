// Session: the asset-sync loop that keeps the user record and the nodes in
// step with the service, and ends the session when the service or the
// network says so.
#include <algorithm>

#include <glog/logging.h>

#include "Controller.h"
#include "Session/SessionData.h"

namespace {

const char kOfflineReason[] = "网络状态不佳，请重新登录。";
const int kGoodWait = 8;
const int kRetryWait = 1;

} // namespace

void Session::StartSyncAsset()
{
    if (Controller::Instance()->internalUser)
        return;
    std::lock_guard control(data->sync.Control());
    // The loop of the previous session (still ending after going offline)
    // ends before the stop is cleared, so exactly one loop runs.
    StopLoop();
    {
        std::lock_guard lock(data->mutex);
        if (data->closed)
            return;
    }
    data->sync.Rearm();
    data->syncFailures = 0;
    data->sync.Launch("PalumoSync", [this]() { SyncAssetLoop(); });
}

void Session::SyncAssetLoop()
{
    int wait = kGoodWait;
    while (data->sync.Wait(wait * PalumoTiming::Get().syncSecond))
        wait = SyncAsset();
    LOG(INFO) << "SyncAsset Thread Exited !!!";
    std::lock_guard state(data->mutex);
    data->userId = -1;
}

int Session::SyncAsset()
{
    const PalumoTiming timing = PalumoTiming::Get();
    auto context = std::make_shared<grpc::ClientContext>();
    // A stop that came first leaves nothing to call; a later one cancels.
    if (!data->sync.BeginCall([context]() { context->TryCancel(); }))
        return kRetryWait;
    pb::ClientAssetResp reply;
    const grpc::Status status =
        Invoke(&pb::bs::Stub::ClientAsset, pb::ClientAssetReq(), &reply, timing.shortDeadline, context.get());
    // Cancelled by a stop: neither a failure nor a reason to go offline.
    if (data->sync.EndCall() && status.error_code() == grpc::StatusCode::CANCELLED)
        return kRetryWait;

    auto goOffline = [this](const QString& reason) {
        data->sync.Stop();
        emit Controller::Instance()->SglOffline(reason);
    };

    if (status.error_code() == grpc::StatusCode::UNAUTHENTICATED) {
        LOG(ERROR) << "Session::SyncAsset"
                   << " service_reply:" << status.error_message();
        goOffline(QString::fromStdString(status.error_message()));
        return kRetryWait;
    }
    if (!status.ok()) {
        const int failures = ++data->syncFailures;
        LOG(WARNING) << "Session::SyncAsset"
                     << " failure_times:" << failures << " error_message:" << status.error_message();
        if (failures > timing.syncFailureLimit)
            goOffline(QString::fromUtf8(kOfflineReason));
        return kRetryWait;
    }
    if (!reply.basic().ok()) {
        LOG(ERROR) << "Session::SyncAsset"
                   << " service_reply:" << reply.basic().msg();
        goOffline(ServiceText(reply.basic().msg()));
        return kRetryWait;
    }

    data->syncFailures = 0;
    const auto& asset = reply.clientasset();
    if (asset.userasset().isdirty())
        emit Controller::Instance()->SglUserChanged(std::make_shared<pb::UserInfo>(asset.userasset().userinfo()));
    const auto& tasks = asset.taskasset();
    if (tasks.append_size() > 0 || tasks.delete__size() > 0) {
        {
            // Stored records never change: an update stores a new copy.
            std::lock_guard lock(data->mutex);
            for (const auto& node : tasks.append())
                data->nodes.insert(node.taskid(), std::make_shared<pb::TaskInfo>(node));
            for (const auto& node : tasks.delete_())
                data->nodes.remove(node.taskid());
        }
        NotifyTaskChanged();
    }
    return kGoodWait;
}

void Session::NotifyTaskChanged()
{
    QList<TaskInfoPtr> list;
    {
        std::lock_guard lock(data->mutex);
        list = data->nodes.values();
    }
    std::stable_sort(list.begin(), list.end(), [](const TaskInfoPtr& a, const TaskInfoPtr& b) {
        if (a->createtime() != b->createtime())
            return a->createtime() > b->createtime();
        return a->taskid() > b->taskid();
    });
    emit Controller::Instance()->SglTaskChanged(list);
}

void Session::SyncAssetNow()
{
    data->sync.Wake();
}

void Session::StopLoop()
{
    data->sync.Stop();
    data->sync.Join();
}

void Session::StopSyncAsset()
{
    LOG(INFO) << "Session::StopSyncAsset";
    StopSync();
    {
        std::lock_guard lock(data->mutex);
        data->userId = -1;
        // The pages show nothing of the account that has gone.
        data->nodes.clear();
        ++data->account;
    }
    // After the loop's last list, so it is the one that stays.
    NotifyTaskChanged();
    LOG(INFO) << "Session::StopSyncAsset";
}

void Session::StopSync()
{
    // Cancel first, so that a start holding the control lock is let go soon.
    data->sync.Stop();
    std::lock_guard control(data->sync.Control());
    StopLoop();
}

bool Session::Shutdown(std::chrono::steady_clock::time_point deadline)
{
    // The loop first, so that it takes its cancelled call for a stop.
    data->sync.Stop();
    {
        std::lock_guard lock(data->mutex);
        data->closed = true;
        for (grpc::ClientContext* call : data->calls)
            call->TryCancel();
    }
    data->http->Cancel();
    std::unique_lock control(data->sync.Control(), deadline);
    if (!control.owns_lock()) {
        LOG(WARNING) << "Session::Shutdown a sign-in still starts the sync loop";
        return false;
    }
    // A loop started before the session closed sees this stop.
    data->sync.Stop();
    if (!data->sync.Join(deadline)) {
        LOG(WARNING) << "Session::Shutdown the sync loop has not ended; it is left to end on its own";
        data->sync.Abandon();
        return false;
    }
    return true;
}
