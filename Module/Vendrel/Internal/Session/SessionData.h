#pragma once
// The session's private data. `mutex` guards the connection, the sign-in, the
// task map, the description tables and the configuration cache; `sync` runs
// the sync loop.
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <grpcpp/client_context.h>

#include <Utils/Sync/PassLoop.h>

#include "Session/Session.h"
#include "bs_proto.grpc.pb.h"

using TaskInfoPtr = std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>;

struct Session::Data {
    mutable std::mutex mutex;
    std::shared_ptr<bs::BS::Stub> stub;
    int userId = -1;
    // The last customer record of this sign-in, for pages made after it came.
    std::optional<bs::SyncAssetResp_BasicAsset_UserInfo> user;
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

    // The sync loop: start and stop take its control in turn, so one loop runs.
    Sync::PassLoop sync;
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
