/*
 * A single struct holds the account, tasks, configurations and counters that the fake service
 * works on. Fill writes the starting content into it, while the other seed functions build fresh
 * values and leave it alone. Neither Fill nor Touch takes the mutex, so whoever shares the State
 * must hold it around them.
 */
#pragma once
// What the Ostrick sandbox service knows, behind one lock.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Ostrick/OstrickDemo.h"
#include "bs.pb.h"

namespace Sandbox {

struct OstrickDemo::State {
    std::mutex mutex;
    std::string token;
    std::uint32_t userId = 8;
    pb::BasicAsset user;
    int taskVersion = 1;
    std::map<std::string, pb::ClientTaskEntry> tasks;
    std::vector<pb::RenderConfig> configs;
    // Starts above ids 1 and 2, which Fill gives to the seeded configurations.
    int nextConfig = 10;
    int nextTask = 3001;
    int spins = 3;
    std::string resultUrlBase; // "<web>/ostrick/results/"
    std::string previewUrl;

    void Touch() { ++taskVersion; }
};

namespace OstrickSeed {

std::int64_t Now();
void Fill(OstrickDemo::State& state, const QString& avatarUrl);
std::vector<pb::RenderSoftware> Software();
std::vector<pb::RenderPlugin> Plugins(int softwareId);
std::vector<pb::FindUsableNodeTypeResponse_NodeType> NodeTypes();
pb::RenderPluginVersion PluginVersion(int id);

} // namespace OstrickSeed

} // namespace Sandbox
