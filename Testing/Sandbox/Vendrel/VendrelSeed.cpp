// The Vendrel demo's fixed data: tasks in every state the pages show, render
// software and environments, node types and the service's description tables.
#include "Vendrel/VendrelState.h"

#include <QDateTime>

namespace Sandbox::VendrelSeed {
namespace {

// One row of the demo task table. Rows are filled by position, so the field order matters, and the
// two fields with defaults must stay last so that ordinary rows can omit them.
struct TaskSeed {
    const char* id;
    pb::AppType app;
    pb::TaskMasterStatus status;
    const char* scene;
    const char* camera;
    // The three counts after this one must not add up to more than total. Tasks() derives the
    // queued count by subtraction, and Frames() uses the same numbers to split the frame list.
    int total;
    int succeed;
    int failure;
    int rendering;
    // Age of the task in whole hours before seeding. For completed or deleted rows use at least 2,
    // because Tasks() places the finish 1.5 hours after creation and a smaller age would put it in
    // the future.
    int hoursAgo;
    bool paused = false;
    const char* remark = "";
};

// Ids must be unique, since they key both maps in the state and a repeated id would replace the
// earlier row. VD1005 and VD1006 share a scene and an age but differ in camera, giving two tasks
// for one scene file. A row with a remark has to spell out the paused flag first.
const TaskSeed kTasks[] = {
    {"VD1001", pb::APP_TYPE_MAX, pb::TASK_MASTER_STATUS_PICTURE, "客厅效果图.max", "Camera001", 10, 4, 0, 2, 1},
    {"VD1002", pb::APP_TYPE_C4D, pb::TASK_MASTER_STATUS_TEST_FRAME_WAIT, "产品展示.c4d", "Main", 20, 3, 0, 0, 2, false,
     "先看测试帧"},
    {"VD1003", pb::APP_TYPE_MYA, pb::TASK_MASTER_STATUS_SCHEDULE, "角色动画.mb", "persp", 50, 0, 0, 0, 0},
    {"VD1004", pb::APP_TYPE_BLD, pb::TASK_MASTER_STATUS_PICTURE, "城市夜景.blend", "Camera", 12, 6, 1, 0, 5, true},
    {"VD1005", pb::APP_TYPE_MAX, pb::TASK_MASTER_STATUS_PICTURE, "别墅.max", "Cam_A", 6, 2, 0, 1, 3},
    {"VD1006", pb::APP_TYPE_MAX, pb::TASK_MASTER_STATUS_PICTURE, "别墅.max", "Cam_B", 6, 1, 0, 1, 3},
    {"VD1007", pb::APP_TYPE_MAX, pb::TASK_MASTER_STATUS_COMPLETED, "卧室.max", "Camera002", 8, 8, 0, 0, 26},
    {"VD1008", pb::APP_TYPE_C4D, pb::TASK_MASTER_STATUS_COMPLETED, "包装设计.c4d", "Front", 5, 4, 1, 0, 30},
    {"VD1009", pb::APP_TYPE_MAX, pb::TASK_MASTER_STATUS_DELETED, "旧方案.max", "Camera001", 4, 4, 0, 0, 72},
};

// Shared by every seeded task and by the first entry of NodeTypes(), so a task's node type always
// has a matching title in the description table.
pb::NodeType kDemoNode = pb::NODE_TYPE_CPU_G8A_C032_G128_D0500;

} // namespace

// Unix time in whole seconds. The seeded times are offsets from it, so the demo data looks recent
// whenever it is built.
std::int64_t Now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Builds the frame list by position: successes come first, then failures, then rendering frames,
// and what remains is queued. With total 12, succeed 6, failure 1 and rendering 0, indexes 0-5
// succeed, index 6 fails and 7-11 wait. Counts beyond total are cut off by the loop, and a total
// of zero gives an empty list.
std::vector<VendrelFrame> Frames(const std::string& masterId, int total, int succeed, int failure, int rendering)
{
    std::vector<VendrelFrame> frames;
    const std::int64_t now = Now();
    for (int i = 0; i < total; ++i) {
        VendrelFrame frame;
        // Frame ids and numbers start at 1, so the first frame of VD1001 is VD1001-1 with frame
        // number 1. This agrees with the render range set in Tasks().
        frame.set_task_id(masterId + "-" + std::to_string(i + 1));
        frame.set_frame_number(i + 1);
        frame.set_task_type(pb::SLAVE_TYPE_PICTURE);
        if (i < succeed) {
            frame.set_task_status(pb::TASK_SLAVE_STATUS_SUCCESS);
            // Starts are staggered by a minute per frame, and the finish lies 600 seconds after
            // the start to match the use time below. Beyond index 50 the finish would pass the
            // current time, so the success count should stay small.
            frame.set_start_time(now - 3600 + i * 60);
            frame.set_completed_time(now - 3000 + i * 60);
            frame.set_use_seconds(600);
            // The trailing underscore comes from protobuf, which adds it because virtual is a C++
            // keyword. Tasks() multiplies these same per-frame amounts, so change both places
            // together.
            frame.mutable_consume()->set_virtual_(1.25f);
            frame.mutable_consume()->set_real(1.0f);
        } else if (i < succeed + failure) {
            frame.set_task_status(pb::TASK_SLAVE_STATUS_FAILURE);
            frame.set_start_time(now - 1800);
            frame.set_completed_time(now - 1500);
            frame.set_use_seconds(300);
        } else if (i < succeed + failure + rendering) {
            // A rendering frame has a start but no completion time or use time, as it has not
            // finished.
            frame.set_task_status(pb::TASK_SLAVE_STATUS_RENDER);
            frame.set_start_time(now - 120);
        } else {
            // Queued frames have no times at all; those fields keep their protobuf defaults.
            frame.set_task_status(pb::TASK_SLAVE_STATUS_QUEUE);
        }
        frames.push_back(frame);
    }
    return frames;
}

// Fills the task and frame maps from the table. The state's saveDir must be set beforehand because
// it is copied into each task. Existing entries with other ids are left in place, while those with
// the same id are overwritten.
void Tasks(VendrelDemo::State& state)
{
    const std::int64_t now = Now();
    for (const TaskSeed& seed : kTasks) {
        VendrelTask task;
        task.set_task_id(seed.id);
        task.set_app_type(seed.app);
        task.set_node_type(kDemoNode);
        task.set_task_status(seed.status);
        task.set_create_time(now - seed.hoursAgo * 3600);
        // Only these two statuses get a completion time, 5400 seconds after creation. VD1007,
        // created 26 hours ago, therefore finished 24.5 hours ago.
        if (seed.status == pb::TASK_MASTER_STATUS_COMPLETED || seed.status == pb::TASK_MASTER_STATUS_DELETED)
            task.set_completed_time(now - seed.hoursAgo * 3600 + 5400);
        // Pausing is expressed by a pause time and not by a status: VD1004 keeps its picture
        // status and is marked as paused ten minutes ago.
        if (seed.paused)
            task.set_pause_time(now - 600);
        task.set_scene_name(seed.scene);
        task.set_camera_name(seed.camera);
        // Gives "1-10" for ten frames and plain "1" for a single one.
        task.set_render_range(seed.total > 1 ? "1-" + std::to_string(seed.total) : "1");
        task.set_number_of_total(seed.total);
        task.set_number_of_succeed(seed.succeed);
        task.set_number_of_failure(seed.failure);
        task.set_number_of_rendering(seed.rendering);
        // The remainder after the other counts, for example 10 - 4 - 0 - 2 = 4 for VD1001. It
        // equals the number of queued frames that Frames() produces for the same row.
        task.set_number_of_queueing(seed.total - seed.succeed - seed.failure - seed.rendering);
        // Uses the 600 seconds that Frames() gives each successful frame, so the totals agree.
        // Time spent on failed frames is not included: VD1004 shows 3600 seconds for its six
        // successes.
        task.set_render_duration(seed.succeed * 600);
        task.mutable_consume()->set_virtual_(seed.succeed * 1.25f);
        task.mutable_consume()->set_real(seed.succeed * 1.0f);
        task.mutable_consume()->set_original(seed.succeed * 1.5f);
        task.set_upload_task_id(std::string("up-") + seed.id);
        task.set_save_dir(state.saveDir.toStdString());
        task.set_oss_service(pb::OSS_SERVICE_AL_HZ);
        task.set_render_type(seed.app == pb::APP_TYPE_C4D ? pb::RENDER_TYPE_C4D_OC : pb::RENDER_TYPE_MAX_VR);
        task.set_remark(seed.remark);
        // Download progress counts successful frames, not the whole task. A task in picture status
        // starts with nothing downloaded, so VD1001 shows 0 of 4, while the others have fetched
        // all their results, such as 8 of 8 for VD1007.
        auto* download = task.mutable_sync_download();
        download->set_total(seed.succeed);
        download->set_downloaded(seed.status == pb::TASK_MASTER_STATUS_PICTURE ? 0 : seed.succeed);
        download->set_status(pb::SYNC_DOWNLOAD_STATUS_UNDERWAY);
        state.tasks[seed.id] = task;
        // Passes the same counts as the task summary above, under the same key, so the summary and
        // its frame list cannot disagree.
        state.frames[seed.id] = Frames(seed.id, seed.total, seed.succeed, seed.failure, seed.rendering);
    }
}

// Ready-made environments, one default for each of two application types. They refer to software
// and plugin versions by id, and those ids must exist in the tables of RenderConfig().
std::vector<bs::FindRenderConfigResp_RenderEnv> RenderEnvs()
{
    std::vector<bs::FindRenderConfigResp_RenderEnv> envs;
    bs::FindRenderConfigResp_RenderEnv max;
    max.set_id(1);
    max.set_app_type(pb::APP_TYPE_MAX);
    // Points at software id 1, 3ds Max 2020, and the version id 102 below is V-Ray 5.2 under that
    // same software. Likewise the second environment pairs software 3 with version 301.
    max.set_app_id(1);
    max.set_display_name("3ds Max 2020 + V-Ray 5");
    max.add_plugin_version_id_list(102);
    max.set_is_default(true);
    envs.push_back(max);
    bs::FindRenderConfigResp_RenderEnv c4d;
    c4d.set_id(2);
    c4d.set_app_type(pb::APP_TYPE_C4D);
    c4d.set_app_id(3);
    c4d.set_display_name("Cinema 4D R25 + Octane");
    c4d.add_plugin_version_id_list(301);
    c4d.set_is_default(true);
    envs.push_back(c4d);
    return envs;
}

// Assembles the reply in nested levels: application types, software releases, their plugins and
// the plugin versions. The environments come from the caller, so the list can differ from what
// RenderEnvs() returns, but their ids should still resolve here.
bs::FindRenderConfigResp RenderConfig(const std::vector<bs::FindRenderConfigResp_RenderEnv>& envs)
{
    bs::FindRenderConfigResp reply;
    reply.mutable_basic()->set_ok(true);
    const std::pair<pb::AppType, const char*> types[] = {{pb::APP_TYPE_MAX, "3ds Max"},
                                                         {pb::APP_TYPE_C4D, "Cinema 4D"},
                                                         {pb::APP_TYPE_MYA, "Maya"},
                                                         {pb::APP_TYPE_BLD, "Blender"}};
    for (const auto& [type, name] : types) {
        auto* item = reply.add_software_type_list();
        item->set_app_type(type);
        item->set_display_name(name);
    }
    // Local types that mirror the nesting of the reply, so that the table below can be written as
    // one initializer and copied out with plain loops.
    struct PluginSeed {
        int id;
        const char* name;
        bool render;
        std::vector<std::pair<int, const char*>> versions;
    };
    struct SoftwareSeed {
        int id;
        pb::AppType type;
        const char* version;
        const char* name;
        std::vector<PluginSeed> plugins;
    };
    // Ids are unique within their level across the whole table, not just within one parent.
    // Version ids extend the plugin id, as in 101 and 102 for plugin 10, which makes a reference
    // from an environment unambiguous. Forest Pack is the one plugin not flagged as a renderer.
    const SoftwareSeed software[] = {
        {1,
         pb::APP_TYPE_MAX,
         "2020",
         "3ds Max 2020",
         {{10, "V-Ray", true, {{101, "V-Ray 4.3"}, {102, "V-Ray 5.2"}}}, {11, "Forest Pack", false, {{111, "7.2"}}}}},
        {2, pb::APP_TYPE_MAX, "2022", "3ds Max 2022", {{12, "Corona", true, {{121, "Corona 8"}}}}},
        {3, pb::APP_TYPE_C4D, "R25", "Cinema 4D R25", {{30, "Octane", true, {{301, "Octane 2022"}}}}},
        {4, pb::APP_TYPE_MYA, "2022", "Maya 2022", {{40, "Arnold", true, {{401, "Arnold 6"}}}}},
        {5, pb::APP_TYPE_BLD, "3.6", "Blender 3.6", {{50, "Cycles", true, {{501, "Cycles 3.6"}}}}},
    };
    for (const SoftwareSeed& seed : software) {
        // The add call returns a pointer to an element owned by the reply, so it is filled in
        // place and must not be deleted.
        auto* item = reply.add_software_list();
        item->set_id(seed.id);
        item->set_app_type(seed.type);
        item->set_app_ver(seed.version);
        item->set_display_name(seed.name);
        for (const PluginSeed& pluginSeed : seed.plugins) {
            auto* plugin = item->add_plugin_list();
            plugin->set_id(pluginSeed.id);
            plugin->set_display_name(pluginSeed.name);
            plugin->set_is_render(pluginSeed.render);
            for (const auto& [id, name] : pluginSeed.versions) {
                auto* version = plugin->add_version_list();
                version->set_id(id);
                version->set_display_name(name);
            }
        }
    }
    for (const auto& env : envs)
        *reply.add_render_env_list() = env;
    auto* group = reply.add_project_group_list();
    group->set_id(1);
    group->set_display_name("默认项目组");
    return reply;
}

// The selectable node types. Descriptions() also takes its node titles from here, so an entry
// added to this list appears in both places.
std::vector<pb::UsableNodeType> NodeTypes()
{
    std::vector<pb::UsableNodeType> types;
    const std::tuple<pb::NodeType, const char*, const char*, pb::UsableNodeType::StockStatus, bool> seeds[] = {
        {kDemoNode, "CPU 32核 128G", "适合大多数效果图", pb::UsableNodeType::STOCK_STATUS_FULL, false},
        {pb::NODE_TYPE_CPU_G8A_C064_G256_D0500, "CPU 64核 256G", "大场景", pb::UsableNodeType::STOCK_STATUS_LESS,
         false},
        {pb::NODE_TYPE_GPU_4090D_X1_D0500, "GPU 4090D ×1", "GPU 渲染器", pb::UsableNodeType::STOCK_STATUS_FULL, true},
    };
    for (const auto& [type, title, detail, stock, gpu] : seeds) {
        pb::UsableNodeType item;
        item.set_node_type(type);
        item.set_title(title);
        item.set_detail(detail);
        item.set_status(stock);
        // Text and colour depend only on whether the stock is full; any other status gets the
        // "tight" wording and the amber colour.
        item.set_status_text(stock == pb::UsableNodeType::STOCK_STATUS_FULL ? "充足" : "紧张");
        item.set_status_color(stock == pb::UsableNodeType::STOCK_STATUS_FULL ? "#2BB673" : "#F5A623");
        item.set_is_gpu(gpu);
        types.push_back(item);
    }
    return types;
}

// Appends the lookup tables that give statuses and types their text and colour. Nothing is cleared
// first, so calling it twice on one asset would duplicate the entries.
void Descriptions(bs::SyncAssetResp_TaskAsset& asset)
{
    // The two flags mark completed and deleted tasks, one status each. Every status used in kTasks
    // needs a row here to have a text and colour.
    const std::tuple<pb::TaskMasterStatus, const char*, const char*, bool, bool> statuses[] = {
        {pb::TASK_MASTER_STATUS_SCHEDULE, "排队中", "#999999", false, false},
        {pb::TASK_MASTER_STATUS_RES_HANDLE, "资源处理中", "#3A8EE6", false, false},
        {pb::TASK_MASTER_STATUS_LIGHT_MAP, "光子渲染中", "#3A8EE6", false, false},
        {pb::TASK_MASTER_STATUS_LIGHT_MAP_MERGE, "光子合并中", "#3A8EE6", false, false},
        {pb::TASK_MASTER_STATUS_TEST_FRAME, "测试帧渲染中", "#3A8EE6", false, false},
        {pb::TASK_MASTER_STATUS_TEST_FRAME_WAIT, "等待确认", "#F5A623", false, false},
        {pb::TASK_MASTER_STATUS_PICTURE, "渲染中", "#3A8EE6", false, false},
        {pb::TASK_MASTER_STATUS_CANCELING, "取消中", "#999999", false, false},
        {pb::TASK_MASTER_STATUS_PACKAGE, "打包中", "#3A8EE6", false, false},
        {pb::TASK_MASTER_STATUS_COMPLETED, "已完成", "#2BB673", true, false},
        {pb::TASK_MASTER_STATUS_DELETED, "已删除", "#999999", false, true},
        {pb::TASK_MASTER_STATUS_SLAVE_RERENDER, "重新渲染中", "#3A8EE6", false, false},
    };
    for (const auto& [status, desc, color, completed, deleted] : statuses) {
        auto* item = asset.add_task_status_desc();
        item->set_status(status);
        item->set_desc(desc);
        item->set_color(color);
        item->set_is_completed(completed);
        item->set_is_deleted(deleted);
    }
    for (const auto& type : NodeTypes()) {
        auto* item = asset.add_node_type_desc();
        item->set_type(type.node_type());
        item->set_desc(type.title());
    }
    const std::tuple<pb::SyncDownloadStatus, const char*, const char*> downloads[] = {
        {pb::SYNC_DOWNLOAD_STATUS_UNDERWAY, "自动下载", "#2BB673"},
        {pb::SYNC_DOWNLOAD_STATUS_PAUSED, "已暂停", "#F5A623"},
        {pb::SYNC_DOWNLOAD_STATUS_CANCELLED, "已取消", "#999999"},
    };
    for (const auto& [status, desc, color] : downloads) {
        auto* item = asset.add_sync_download_status_desc();
        item->set_status(status);
        item->set_desc(desc);
        item->set_color(color);
    }
    // Includes both render types that Tasks() assigns; a new one used there needs an entry here as
    // well.
    const std::pair<pb::RenderType, const char*> renders[] = {{pb::RENDER_TYPE_MAX_VR, "V-Ray"},
                                                              {pb::RENDER_TYPE_C4D_OC, "Octane"},
                                                              {pb::RENDER_TYPE_MYA_AR, "Arnold"},
                                                              {pb::RENDER_TYPE_BLENDER_DEFAULT, "Cycles"}};
    for (const auto& [type, desc] : renders) {
        auto* item = asset.add_render_type_desc();
        item->set_type(type);
        item->set_desc(desc);
    }
}

// The frame-level counterpart of Descriptions(), written into the frame list reply. It also
// appends, so it should run once per reply. It covers the four statuses that Frames() sets and
// adds the cancelling one.
void FrameDescriptions(bs::FindTaskSlaveListResp& reply)
{
    const std::tuple<pb::TaskSlaveStatus, const char*, const char*> statuses[] = {
        {pb::TASK_SLAVE_STATUS_QUEUE, "排队中", "#999999"},
        {pb::TASK_SLAVE_STATUS_RENDER, "渲染中", "#3A8EE6"},
        {pb::TASK_SLAVE_STATUS_FAILURE, "失败", "#E5484D"},
        {pb::TASK_SLAVE_STATUS_SUCCESS, "完成", "#2BB673"},
        {pb::TASK_SLAVE_STATUS_CANCELING, "取消中", "#999999"}};
    for (const auto& [status, desc, color] : statuses) {
        auto* item = reply.add_task_status_desc();
        item->set_status(status);
        item->set_desc(desc);
        item->set_color(color);
    }
    // Frames() only creates picture frames; the test frame and light map entries describe types
    // absent from the seeded lists.
    const std::pair<pb::TaskSlaveType, const char*> types[] = {
        {pb::SLAVE_TYPE_TEST_FRAME, "测试帧"}, {pb::SLAVE_TYPE_LIGHT_MAP, "光子"}, {pb::SLAVE_TYPE_PICTURE, "大图"}};
    for (const auto& [type, desc] : types) {
        auto* item = reply.add_task_type_desc();
        item->set_type(type);
        item->set_desc(desc);
    }
}

} // namespace Sandbox::VendrelSeed
