#pragma once
// What the Vendrel sandbox service knows, behind one lock: the tasks as the
// asset sync hands them out, their frames, render environments, uploads
// announced and results waiting for the automatic download.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Vendrel/VendrelDemo.h"
#include "bs_proto.pb.h"

namespace Sandbox {

using VendrelTask = bs::SyncAssetResp_TaskAsset_TaskInfo;
using VendrelFrame = bs::FindTaskSlaveListResp_TaskInfo;

struct VendrelResult {
    bs::SyncDownloadResp_Pkg pkg;            // without its storage entry, sealed per reply
    std::map<std::string, QByteArray> files; // what the archive holds
    bool downloaded = false;
};

struct VendrelDemo::State {
    std::mutex mutex;
    std::string token;
    int userId = 1001;
    int taskVersion = 1;
    int nextTaskNumber = 2001;
    int nextEnvId = 10;
    std::map<std::string, VendrelTask> tasks;
    std::map<std::string, std::vector<VendrelFrame>> frames;
    std::vector<bs::FindRenderConfigResp_RenderEnv> envs;
    std::map<std::string, std::string> uploadJson; // task id -> task json of its upload
    std::map<std::string, VendrelResult> results;  // slave id -> result package
    QString saveDir;                               // where seeded tasks save their results
    QString avatarUrl;
    QString previewUrl;

    // Marks the task list changed, so the next asset sync hands it out.
    void Touch() { ++taskVersion; }
};

// The demo's fixed data.
namespace VendrelSeed {

std::int64_t Now();
void Tasks(VendrelDemo::State& state);
bs::FindRenderConfigResp RenderConfig(const std::vector<bs::FindRenderConfigResp_RenderEnv>& envs);
std::vector<bs::FindRenderConfigResp_RenderEnv> RenderEnvs();
std::vector<pb::UsableNodeType> NodeTypes();
void Descriptions(bs::SyncAssetResp_TaskAsset& asset);
void FrameDescriptions(bs::FindTaskSlaveListResp& reply);
// Frames of a master: `succeed`, then `rendering`, then the rest queueing.
std::vector<VendrelFrame> Frames(const std::string& masterId, int total, int succeed, int failure, int rendering);

} // namespace VendrelSeed

} // namespace Sandbox
