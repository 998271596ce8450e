#pragma once
// What the Palumo sandbox service knows, behind one lock: nodes, images, the
// user's rights, and the node changes the next asset sync hands out.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Palumo/PalumoDemo.h"
#include "bs.pb.h"

namespace Sandbox {

struct PalumoDemo::State {
    std::mutex mutex;
    std::string token;
    pb::UserInfo user;
    bool userDirty = false;
    pb::UserRights rights;
    std::map<std::string, pb::TaskInfo> nodes;
    std::set<std::string> changed;     // node ids to append at the next sync
    std::set<std::string> removed;     // node ids to delete at the next sync
    std::vector<pb::ImageInfo> images; // the user's own images
    int nextNode = 2001;
    int nextImage = 11;

    void Change(const pb::TaskInfo& node)
    {
        nodes[node.taskid()] = node;
        changed.insert(node.taskid());
    }
};

namespace PalumoSeed {

std::int64_t Now();
std::vector<pb::OssAreaDesc> Areas();
void Fill(PalumoDemo::State& state, const QString& avatarUrl);
std::vector<pb::NodeTypeDesc> Offers(pb::HardwareType hardware);
std::vector<pb::SystemDiskSizeDesc> Disks();
std::vector<pb::ImageInfo> SystemImages();
std::vector<pb::AppInfo> Apps();
// Net-disk files of the demo user: key under the upload prefix, content.
std::vector<std::pair<std::string, std::string>> NetDiskFiles();

} // namespace PalumoSeed

} // namespace Sandbox
