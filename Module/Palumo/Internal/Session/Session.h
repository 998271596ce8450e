#pragma once
// The module's only client of the Palumo service: channel and stub, the login
// token sent with every call, and what sign-in brought (user id, regions,
// storage configurations, rights, nodes). All of it sits behind one mutex;
// the getters hand out copies. Requests block their calling thread; actions
// run on the GUI thread, ask first, and call behind a wait box.
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <grpcpp/client_context.h>
#include <grpcpp/support/status.h>

#include <Utils/Sync/Context.h>

#include "bs.grpc.pb.h"
#include "bs.pb.h"
#include "enum.pb.h"
#include "struct.pb.h"

class Session {
public:
    static Session* Instance();

    // Sign-in (blocking; any thread but the GUI thread).
    pb::SignInResp SignIn(const pb::SignInReq& request);
    static bool WechatQrcode(QString& error, QString& eventKey, QString& qrcode);
    static bool WechatScanResult(QString& error, QString& openId, QString& url, const QString& eventKey);

    // Asset sync.
    void SyncAssetNow();
    // Signs out: stops the loop and drops the account's nodes (announcing the
    // empty list after the loop's last one).
    void StopSyncAsset();
    void NotifyTaskChanged();
    // The module's end: no call goes out any more, the calls in flight are
    // cancelled and the sync loop stops. Waits for the loop until `deadline`;
    // false when it has not ended by then (it is left to end on its own).
    bool Shutdown(std::chrono::steady_clock::time_point deadline);
    // The module's HTTP requests run under this context, which Shutdown cancels.
    Sync::Context::Type HttpContext() const;
    // True once Shutdown has begun: a failed call may be its cancellation.
    bool Closed() const;

    // Nodes.
    pb::ListNodesResp ListNodes(pb::OssArea region);
    pb::RunNodeResp RunNode(const pb::RunNodeReq& request);
    // The actions below take their ids by value: their questions turn the
    // event loop, and a node list or image list replaced meanwhile frees the
    // record the caller's id came from. They act on the id asked about.
    void DestroyNode(std::string taskId);
    void Recharge();
    // The recharge page's address for the current token (percent-encoded).
    QString RechargeUrl() const;

    // Images.
    pb::ListImageResp ListImage(pb::OssArea region, pb::ImageType imageType);
    // As above; another thread may cancel the call through `context` (fresh per call).
    pb::ListImageResp ListImage(pb::OssArea region, pb::ImageType imageType, grpc::ClientContext* context);
    pb::CloudImageEnableResp CloudImageEnable();
    bool ConfirmEnableCloudImage();
    void EnableCloudImage();
    void CreateImage(std::string taskId, pb::OssArea region);
    void DeleteImage(std::string imageId);

    // Usage reports (blocking; any thread).
    void ReportDownloadSize(int64_t size);
    void ReportStorageUsed(pb::OssArea region, int64_t storageSize);

    // Read-only state, as copies.
    QString GetRegionTitle(int ossArea) const;
    QList<pb::OssAreaDesc> GetAreaList() const;
    pb::OssConfig GetOssConfig(int ossArea) const;
    int GetUserId() const;
    pb::UserRights GetUserRights() const;

private:
    Session();
    struct Data;

    void Connect();
    void StartSyncAsset();
    void SyncAssetLoop();
    int SyncAsset();
    // Stops and joins the loop (with the loop's control held).
    void StopLoop();
    // Stops and joins the loop.
    void StopSync();
    std::uint64_t Account() const;
    void CreateImageImpl(std::string taskId, std::string title, pb::OssArea region);
    void AskImageName(std::string taskId, pb::OssArea region);
    void SetUserRights(const pb::UserRights& rights);
    // As above, unless `account` has ended meanwhile; false then.
    bool SetUserRightsOf(std::uint64_t account, const pb::UserRights& rights);
    // One usage report: the call, its log lines, and the new rights.
    template <class Req, class Resp>
    bool Report(const char* name, grpc::Status (pb::bs::Stub::*method)(grpc::ClientContext*, const Req&, Resp*),
                const Req& request);

    // One call with a fresh context: deadline from now, the "token" metadata.
    // Without a stub the call fails as the transport would.
    template <class Req, class Resp>
    grpc::Status Invoke(grpc::Status (pb::bs::Stub::*method)(grpc::ClientContext*, const Req&, Resp*),
                        const Req& request, Resp* reply, std::chrono::milliseconds deadline,
                        grpc::ClientContext* context = nullptr);
    // Invoke, with a transport failure turned into basic.ok false and
    // "请求服务器失败: " + the status's text.
    template <class Req, class Resp>
    Resp Call(grpc::Status (pb::bs::Stub::*method)(grpc::ClientContext*, const Req&, Resp*), const Req& request,
              std::chrono::milliseconds deadline, grpc::ClientContext* context = nullptr);
    std::chrono::milliseconds CallDeadline() const;

    Data* data;
};
