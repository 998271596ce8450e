#pragma once
// The module's only client of service BS: connection with a fallback
// endpoint, login, blocking call wrappers, the asset-sync loop, the task lists
// and the render configuration cache. Every call blocks its thread; run it off
// the GUI thread. State shared between threads sits behind a lock and the
// getters hand out copies.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <grpcpp/client_context.h>

#include "Common/VendrelTiming.h"
#include "Session/CallCancel.h"
#include "bs_proto.grpc.pb.h"
#include "bs_proto.pb.h"
#include "pb.pb.h"

class Session {
public:
    struct PluginVersion {
        int pluginId = 0;
        bool isRender = false;
        QString displayName;
    };

    static Session* Instance();
    // The client version the login sends and the settings page shows.
    static constexpr char kClientVersion[] = "6.0.2.4";

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Builds a new channel and stub, with the fallback endpoint when the
    // default one does not become ready. Called by Login.
    void Connect();
    bs::LoginResp Login(const bs::LoginReq& request);

    // Call wrappers: the session's token goes into the request; a transport
    // failure comes back as a reply whose basic.ok is false.
    bs::FindRenderConfigResp FindRenderConfig();
    bs::CreateRenderEnvResp CreateRenderEnv(const bs::CreateRenderEnvReq_RenderEnv& env);
    bs::UpdateRenderEnvResp UpdateRenderEnv(int id, const bs::CreateRenderEnvReq_RenderEnv& env);
    bs::DeleteRenderEnvResp DeleteRenderEnv(int id);
    bs::CancelTaskMasterResp CancelTaskMasterImpl(const QStringList& ids);
    bs::DeleteTaskResp DeleteTaskImpl(const QStringList& ids);
    bs::FindFailedFrameRangeResp FindFailedFrameRange(const std::string& taskId);
    bs::FindRerenderTaskConfigResp FindRerenderTaskConfig(const std::string& taskId);
    bs::FindTaskCloneConfigResp FindTaskCloneConfig(const std::string& taskId);
    bs::FindTaskMasterResultResp FindTaskMasterResult(const std::string& taskId, pb::OSSService ossService);
    bs::FindTaskPreviewResp FindTaskPreview(const std::string& taskId, pb::OSSService ossService);
    bs::FindTaskSlaveListResp FindTaskSlaveList(const bs::FindTaskSlaveListReq& request);
    bs::FindTaskSlaveResultResp FindTaskSlaveResult(const QStringList& ids, pb::OSSService ossService);
    bs::FindTaskUploadConfigResp FindTaskUploadConfig(const QString& taskId, const QByteArray& taskJson,
                                                      const QString& cloneTaskId);
    bs::FindTaskUseNodeNumberResp FindTaskUseNodeNumber(const std::string& taskId);
    bs::FindUsableNodeTypeListResp FindUsableNodeTypeList(pb::AppType appType);
    bs::NotifySyncDownloadStatusResp NotifySyncDownloadStatus(const std::string& masterId, const std::string& slaveId,
                                                              bool isSucceed, const std::string& errorMessage);
    bs::NotifyTaskUploadSucceedResp NotifyTaskUploadSucceed(const QString& taskId);
    bs::SyncDownloadResp SyncDownload(int limit, const QStringList& masterIds);

    // One call of `method` with the session's token put into `request` and
    // the module's call deadline; the transport-failure reply on failure,
    // with `failedInTransport` (when given) set. Every call ends with the
    // module (CallCancel).
    template <class Req, class Resp>
    Resp Call(grpc::Status (bs::BS::Stub::*method)(grpc::ClientContext*, const Req&, Resp*), Req request,
              bool* failedInTransport = nullptr);

    // Asset sync: one pass on the calling thread, then the loop on its own.
    void StartSyncAsset();
    // One pass; the wait before the next one, in the service's seconds.
    int SyncAsset();
    // Wakes the loop for a pass now (or right after the pass that runs).
    void SyncAssetNow();
    // Stops the loop, cancelling the call in flight, and waits for its end:
    // without a limit as a sign-out does, or at most `limit` (the module
    // teardown, which cannot wait behind the wait box).
    void StopSyncAsset(std::optional<std::chrono::milliseconds> limit = std::nullopt);

    // Splits the task map into the four task lists and emits them.
    void NotifyTaskChanged();

    // Render configuration cache and the service's description tables.
    QString GetAppTypeName(int appType) const;
    QList<bs::FindRenderConfigResp_Software> GetSoftwareList() const;
    QList<bs::FindRenderConfigResp_Software> GetSoftwareListCopy(int appType) const;
    bs::FindRenderConfigResp_Software GetSoftware(int id) const;
    bs::FindRenderConfigResp_Software_Plugin GetPlugin(int id) const;
    PluginVersion GetPluginVersion(int id) const;
    QList<bs::FindRenderConfigResp_RenderEnv> GetRenderEnvList() const;
    QList<bs::FindRenderConfigResp_RenderEnv> GetRenderEnvListByAppType(int appType) const;
    QList<bs::FindRenderConfigResp_ProjectGroup> GetProjectGroupList();
    bs::SyncAssetResp_TaskAsset_TaskStatusDesc GetTaskStatusDesc(int status) const;
    bs::SyncAssetResp_TaskAsset_SyncDownloadStatusDesc GetSyncDownloadStatusDesc(int status) const;
    QString GetNodeTypeDesc(int nodeType) const;
    QString GetRenderTypeDesc(int renderType) const;
    int GetUserId() const;
    // The customer record of the last asset sync since the sign-in, if any.
    std::optional<bs::SyncAssetResp_BasicAsset_UserInfo> GetUser() const;

    // Task operations of the pages, called on the GUI thread: an optional
    // question first, the service call behind the wait box, then a failure
    // box or an early sync pass. Ids are task ids as the service gives them.
    // The choosers run on the GUI thread and may return nothing to stop.
    using NodeCountChooser = std::function<std::optional<int>(int number, int maxNumber)>;
    using NodeTypeChooser = std::function<std::optional<pb::NodeType>(const bs::FindRerenderTaskConfigResp* config)>;
    void CancelTaskMaster(const QStringList& ids);
    void CancelTaskSlave(const std::string& masterId, const QStringList& slaveIds);
    void ConfirmTestFrame(const std::string& taskId);
    void BatchConfirmTestFrame(const QStringList& ids);
    void DeleteTask(const QStringList& ids);
    void PauseTask(const QStringList& ids, bool pause);
    void PauseSyncDownload(const QStringList& ids, bool pause);
    void UpdateTaskRemark(const QStringList& ids);
    void UpdateResultSaveDir(const std::string& taskId);
    void AddTaskNodeNumber(const std::string& taskId, const NodeCountChooser& chooser);
    void RerenderTask(const std::string& masterId, const QStringList& slaveIds, const NodeTypeChooser& chooser);
    void CopyFailureFrame(const std::string& taskId);
    void CopyResultUrl(const std::string& taskId, pb::OSSService ossService);
    void Recharge();

    struct Data;

private:
    Session();

    // The stub of the moment (null before the first login) and the token.
    std::shared_ptr<bs::BS::Stub> StubSnapshot() const;
    std::string TokenSnapshot() const;
    static void SetDeadline(grpc::ClientContext* context, std::chrono::milliseconds deadline);
    static void MarkTransportFailure(pb::BasicResp* basic, const grpc::Status& status);
    static grpc::Status NotConnected();
    bool ConnectTo(const std::string& target);
    // Waits until the channel leaves `state`; false at `until` or once the
    // module is ending.
    static bool WaitForChange(grpc::Channel& channel, grpc_connectivity_state state,
                              std::chrono::system_clock::time_point until);
    void FillRenderConfig(const bs::FindRenderConfigResp& reply);
    template <class Resp>
    void RefreshRenderEnvs(const Resp& reply);
    void SyncAssetLoop(int firstWait);
    // True when the loop has ended by `deadline` (none: no limit).
    bool StopLoop(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    void SetTaskUseNodeNumber(const std::string& taskId, int number);
    void RerenderTask(const bs::RerenderTaskReq& request);

    Data* data;
};

template <class Req, class Resp>
Resp Session::Call(grpc::Status (bs::BS::Stub::*method)(grpc::ClientContext*, const Req&, Resp*), Req request,
                   bool* failedInTransport)
{
    request.set_token(TokenSnapshot());
    Resp reply;
    grpc::ClientContext context;
    SetDeadline(&context, VendrelTiming::Get().callDeadline);
    const CallCancel cancel(&context);
    const auto stub = StubSnapshot();
    const grpc::Status status = stub ? ((*stub).*method)(&context, request, &reply) : NotConnected();
    if (!status.ok())
        MarkTransportFailure(reply.mutable_basic(), status);
    if (failedInTransport)
        *failedInTransport = !status.ok();
    return reply;
}
