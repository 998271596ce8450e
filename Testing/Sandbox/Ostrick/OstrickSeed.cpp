// The Ostrick demo's fixed data.
#include "Ostrick/OstrickState.h"

#include <QDateTime>

namespace Sandbox::OstrickSeed {

// Whole seconds since the Unix epoch; the seeded times are offsets from this value.
std::int64_t Now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Takes no lock, so call it while no other thread can reach the State, or with its mutex held.
// resultUrlBase must be set beforehand, because the finished tasks build their package URLs from
// it.
void Fill(OstrickDemo::State& state, const QString& avatarUrl)
{
    state.user.set_userid(state.userId);
    state.user.set_nickname("演示用户");
    state.user.set_balance(1288.5f);
    state.user.set_realtimebalance(1288.5f);
    state.user.set_viplevel(pb::Level2);
    state.user.set_ticketrechargenumber(2);
    state.user.set_ticketconsumenumber(1);
    state.user.set_avatarurl(avatarUrl.toStdString());
    state.user.set_userrole(pb::PayBySelf);

    struct TaskSeed {
        const char* id;
        const char* scene;
        const char* camera;
        pb::RenderType type;
        pb::TaskStatus status;
        int hoursAgo;
        int width;
        int height;
        const char* tip;
    };
    const TaskSeed seeds[] = {
        {"OT1001", "客厅.max", "VRayCam001", pb::MaxVRay, pb::Rendering, 1, 3000, 2000, ""},
        {"OT1002", "卧室.max", "Camera002", pb::MaxCorona, pb::Scheduling, 0, 2400, 1600, ""},
        {"OT1003", "产品.c4d", "Main", pb::C4dOctane, pb::EnvInstall, 0, 1920, 1080, ""},
        {"OT1004", "餐厅.max", "VRayCam002", pb::MaxVRay, pb::RenderSuccess, 20, 3000, 2000, ""},
        {"OT1005", "书房.max", "Camera001", pb::MaxCorona, pb::RenderSuccess, 30, 2000, 1500, ""},
        {"OT1006", "外立面.max", "Camera003", pb::MaxVRay, pb::RenderFailure, 48, 4000, 3000, "贴图缺失，渲染失败"},
    };
    const std::int64_t now = Now();
    for (const TaskSeed& seed : seeds) {
        pb::ClientTaskEntry task;
        task.set_taskid(seed.id);
        task.set_scenename(seed.scene);
        task.set_cameraname(seed.camera);
        task.set_rendertype(seed.type);
        task.set_status(seed.status);
        // Creation, start and end hang together through hoursAgo. With 20 hours (72000 s) the task
        // is created at now - 72600, starts at now - 72300 and ends at now - 70200, so the run
        // lasts 2100 s, the figure given to useseconds below.
        task.set_createat(now - seed.hoursAgo * 3600 - 600);
        // 256 shifted left by 20 bits is 256 MiB, 268435456 bytes.
        task.set_sourcefilesize(256LL << 20);
        task.set_renderwidth(seed.width);
        task.set_renderheight(seed.height);
        task.set_nodetype(pb::CPU_T096_G128_D256);
        task.set_nodetypedesc("96线程 128G");
        task.set_tipmsg(seed.tip);
        // Tasks still in Scheduling or EnvInstall get no start time and no memory figures, so
        // those fields keep their protobuf defaults.
        if (seed.status == pb::Rendering || seed.status == pb::RenderSuccess || seed.status == pb::RenderFailure) {
            task.set_startat(now - seed.hoursAgo * 3600 - 300);
            task.set_curmemoryprecent(42);
            task.set_maxmemoryprecent(67);
        }
        // A finished seed needs an hoursAgo of at least 1: with 0 the end time would lie 1800 s in
        // the future.
        if (seed.status == pb::RenderSuccess || seed.status == pb::RenderFailure) {
            task.set_completedat(now - seed.hoursAgo * 3600 + 1800);
            task.set_useseconds(2100);
            // The three amounts and the discount text must agree: 8折 means paying 80 percent, and
            // 12.0 * 0.8 = 9.6.
            task.set_consumeoriginal(12.0f);
            task.set_consumeactual(9.6f);
            task.set_realcost(9.6f);
            task.set_consumediscountdesc("8折");
        }
        // Only a successful task has a package to fetch. OT1004 gets the base followed by
        // "OT1004.zip", so the base has to end in a slash.
        if (seed.status == pb::RenderSuccess)
            task.set_resultpackageurl(state.resultUrlBase + seed.id + ".zip");
        // The map is keyed by task id, so two seeds with the same id would leave just the later
        // one.
        state.tasks[seed.id] = task;
    }

    // The ids must match the other lists: software 1 is 3ds Max 2020 in Software(), and plugin
    // version 102 is offered for it by Plugins(1).
    pb::RenderConfig config;
    config.set_id(1);
    config.set_name("Max 2020 + V-Ray 5");
    config.set_softwaretype(pb::Max);
    config.set_softwareid(1);
    *config.add_plugins() = PluginVersion(102);
    config.set_isdefault(true);
    state.configs.push_back(config);
    // The message is reused, so it must be emptied first. Otherwise the repeated plugins field
    // would still hold version 102 when 301 is added.
    config.Clear();
    config.set_id(2);
    config.set_name("C4D R25 + Octane");
    config.set_softwaretype(pb::C4D);
    // Software 3 is Cinema 4D R25, and Plugins(3) lists version 301.
    config.set_softwareid(3);
    *config.add_plugins() = PluginVersion(301);
    config.set_isdefault(true);
    state.configs.push_back(config);
}

// The ids set here are the ones Plugins() takes. A new entry without a branch there simply has no
// plugins, as is the case for 4 and 5.
std::vector<pb::RenderSoftware> Software()
{
    std::vector<pb::RenderSoftware> list;
    // The tuples form one initializer list, so they must all deduce to the same type; an entry
    // with a differently typed field would not compile.
    for (const auto& [id, type, name, version] :
         {std::tuple{1, pb::Max, "3ds Max", "2020"}, std::tuple{2, pb::Max, "3ds Max", "2022"},
          std::tuple{3, pb::C4D, "Cinema 4D", "R25"}, std::tuple{4, pb::Blender, "Blender", "3.6"},
          std::tuple{5, pb::Maya, "Maya", "2022"}}) {
        pb::RenderSoftware software;
        software.set_id(id);
        software.set_type(type);
        software.set_name(name);
        software.set_version(version);
        list.push_back(software);
    }
    return list;
}

// An id without a case does not fail but gets a generated name: 999 becomes "插件 999" with the
// install name "plugin999". A new id used in Plugins() therefore needs its own case to show a
// proper name.
pb::RenderPluginVersion PluginVersion(int id)
{
    pb::RenderPluginVersion version;
    version.set_id(id);
    switch (id) {
    case 101:
        version.set_name("V-Ray 4.3");
        version.set_installname("vray43");
        break;
    case 102:
        version.set_name("V-Ray 5.2");
        version.set_installname("vray52");
        break;
    case 111:
        version.set_name("Corona 8");
        version.set_installname("corona8");
        break;
    case 121:
        version.set_name("Forest Pack 7");
        version.set_installname("forest7");
        break;
    case 301:
        version.set_name("Octane 2022");
        version.set_installname("octane2022");
        break;
    case 302:
        version.set_name("Redshift 3.5");
        version.set_installname("redshift35");
        break;
    default:
        version.set_name("插件 " + std::to_string(id));
        version.set_installname("plugin" + std::to_string(id));
        break;
    }
    return version;
}

// Both 3ds Max entries share one plugin list. A software id outside 1 to 3 leaves the seeds empty,
// and the result is an empty list rather than an error.
std::vector<pb::RenderPlugin> Plugins(int softwareId)
{
    struct Seed {
        int id;
        pb::PluginType type;
        const char* name;
        std::vector<int> versions;
    };
    std::vector<Seed> seeds;
    if (softwareId == 1 || softwareId == 2)
        seeds = {{10, pb::Renderer, "V-Ray", {101, 102}},
                 {11, pb::Renderer, "Corona", {111}},
                 {12, pb::Plugin, "Forest Pack", {121}}};
    else if (softwareId == 3)
        seeds = {{30, pb::Renderer, "Octane", {301}}, {31, pb::Renderer, "Redshift", {302}}};
    std::vector<pb::RenderPlugin> plugins;
    for (const Seed& seed : seeds) {
        pb::RenderPlugin plugin;
        plugin.set_id(seed.id);
        plugin.set_type(seed.type);
        plugin.set_name(seed.name);
        for (int version : seed.versions)
            *plugin.add_versions() = PluginVersion(version);
        plugins.push_back(plugin);
    }
    return plugins;
}

// The first entry is the node type the seeded tasks carry, and its title repeats their description
// text, so change both together.
std::vector<pb::FindUsableNodeTypeResponse_NodeType> NodeTypes()
{
    std::vector<pb::FindUsableNodeTypeResponse_NodeType> types;
    for (const auto& [id, title, desc] : {std::tuple{pb::CPU_T096_G128_D256, "96线程 128G", "适合大多数场景"},
                                          std::tuple{pb::CPU_T240_G128_D256, "240线程 128G", "大场景更快"}}) {
        pb::FindUsableNodeTypeResponse_NodeType type;
        type.set_id(id);
        type.set_title(title);
        type.set_desc(desc);
        types.push_back(type);
    }
    return types;
}

} // namespace Sandbox::OstrickSeed
