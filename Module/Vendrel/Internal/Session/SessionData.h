#pragma once
// The session's private data. `mutex` guards the connection, the sign-in, the
// task map, the description tables and the configuration cache; `syncMutex`
// guards the sync loop's wait, its flags and the call in flight.
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <grpcpp/client_context.h>

#include "Session/Session.h"
#include "bs_proto.grpc.pb.h"

using TaskInfoPtr = std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>;

struct Session::Data {
    mutable std::mutex mutex;
    std::shared_ptr<bs::BS::Stub> stub;
    int userId = -1;
    std::string token;
    std::string basicAssetKey;
    std::string taskAssetKey;

    std::map<std::string, TaskInfoPtr> taskMap;
    std::map<int, bs::SyncAssetResp_TaskAsset_TaskStatusDesc> taskStatusDescMap;
    std::map<int, bs::SyncAssetResp_TaskAsset_NodeTypeDesc> nodeTypeDescMap;
    std::map<int, bs::SyncAssetResp_TaskAsset_SyncDownloadStatusDesc> syncDownloadStatusDescMap;
    std::map<int, bs::SyncAssetResp_TaskAsset_RenderTypeDesc> renderTypeDescMap;

    QMap<int, QString> appTypeNames;
    QList<bs::FindRenderConfigResp_Software> softwareList;
    std::map<int, bs::FindRenderConfigResp_Software> softwareMap;
    std::map<int, bs::FindRenderConfigResp_Software_Plugin> pluginMap;
    std::map<int, Session::PluginVersion> pluginVersionMap;
    QList<bs::FindRenderConfigResp_RenderEnv> renderEnvList;
    QList<bs::FindRenderConfigResp_ProjectGroup> projectGroupList;

    // Sync loop. Start and stop take `syncControl` in turn, so one loop runs.
    std::timed_mutex syncControl;
    std::future<void> syncFuture;
    std::mutex syncMutex;
    std::condition_variable syncCond;
    bool syncStarted = false;
    bool syncStop = false;
    // A wake-up that came while no wait was running.
    bool syncPending = false;
    std::shared_ptr<grpc::ClientContext> syncCall;
    // Failed sync calls in a row; only the thread of the current pass uses it.
    std::atomic<int> syncFailureTimes{0};

    // Keeps the four task-list emissions of one call together.
    std::mutex notifyMutex;
};

// Text of the service: UTF-8 up to the first zero byte.
inline QString ServiceText(const std::string& bytes)
{
    return QString::fromUtf8(bytes.c_str());
}
