// The Vendrel sandbox's answers to the client's calls, over its state.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>

#include "Vendrel/VendrelCalls.h"
#include "Vendrel/VendrelDemo.h"
#include "Vendrel/VendrelState.h"

namespace Sandbox {

using namespace VendrelCalls;

namespace {

// Page `page` (from 1) of `items`, `size` a page (0 counts as 20).
template <class T>
std::vector<T> Page(const std::vector<T>& items, const pb::PageReq& page, pb::PageResp* out)
{
    // With 45 items and 20 a page, page 3 covers the indexes 40 to 44 and page 4 is empty. The
    // numbers in `out` are filled in either way.
    const std::int64_t size = page.page_size() > 0 ? page.page_size() : 20;
    // Page numbers below 1 count as the first page, which also keeps the start index from going
    // negative.
    const std::int64_t number = std::max<std::int64_t>(1, page.page_number());
    const std::int64_t total = static_cast<std::int64_t>(items.size());
    out->set_page_number(number);
    out->set_page_size(size);
    out->set_total_number(total);
    // The division rounds up, (45 + 19) / 20 = 3, and an empty list still reports one page.
    out->set_total_page(std::max<std::int64_t>(1, (total + size - 1) / size));
    std::vector<T> slice;
    for (std::int64_t i = (number - 1) * size; i < std::min(total, number * size); ++i)
        slice.push_back(items[static_cast<std::size_t>(i)]);
    return slice;
}

// Where an upload's lists go in the bucket.
std::string UploadJsonPrefix(const std::string& taskId)
{
    // FindTaskUploadConfig tells the client to write here and CheckUpload reads from here, so both
    // have to take the prefix from this function.
    return "uploads/" + taskId + "/json/";
}

// Scene and camera of an uploaded task's json, with the demo's defaults.
std::pair<std::string, std::string> SceneAndCamera(const std::string& json)
{
    // Text that is not a JSON object parses to an empty one, so it ends in the defaults below
    // instead of an error.
    const QJsonObject top = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    QString scene = top.value("SceneInfo").toObject().value("CgFileName").toString();
    QString camera;
    // The first active camera counts and the rest are ignored. A camera without "isAct" is taken
    // as active, and its name may stand under "Name" or "name".
    for (const auto& item : top.value("AllCameras").toArray()) {
        const QJsonObject object = item.toObject();
        if (object.value("isAct").toBool(true)) {
            camera = object.value("Name").toString(object.value("name").toString());
            break;
        }
    }
    // StoreResult builds the names of the result files from scene and camera, so neither is left
    // empty.
    if (scene.isEmpty())
        scene = "新任务";
    if (camera.isEmpty())
        camera = "Camera001";
    return {scene.section('/', -1).section('\\\\', -1).toStdString(), camera.toStdString()};
}

// As the service does before it takes a task on: the upload's lists and every
// file its record names are in the store. The text of what is missing.
std::expected<void, QString> CheckUpload(const TestKit::MotoState& moto, const std::string& taskId)
{
    const QString prefix = QString::fromStdString(UploadJsonPrefix(taskId));
    // For these two only their presence in the store counts; their content is not looked at.
    for (const char* name : {"taskInfo.json", "upload.json"}) {
        if (auto listed = TestKit::GetObject(moto, VendrelDemo::kBucket, prefix + name); !listed)
            return std::unexpected(QString("上传不完整，缺少%1").arg(name));
    }
    // This list is also read, because it names the other files that have to be there.
    const auto record = TestKit::GetObject(moto, VendrelDemo::kBucket, prefix + "clientRecord.json");
    if (!record)
        return std::unexpected(QString("上传不完整，缺少clientRecord.json"));
    // The prefix of the files comes from the client's own record, not from the value
    // FindTaskUploadConfig handed out.
    const QJsonObject top = QJsonDocument::fromJson(*record).object();
    const QString resources = top.value("resPrefix").toString();
    for (const auto& item : top.value("fileListInfo").toArray()) {
        const QJsonObject file = item.toObject();
        // A file is stored under its sign with the suffix of its name: prefix
        // "uploads/resources/", sign "abc" and name "wood.png" give "uploads/resources/abc.png".
        // The first one missing ends the check and is reported by its local path. A record that
        // lists no files passes.
        const QString key =
            resources + file.value("sign").toString() + "." + QFileInfo(file.value("name").toString()).suffix();
        if (auto stored = TestKit::GetObject(moto, VendrelDemo::kBucket, key); !stored)
            return std::unexpected(QString("文件未上传 %1").arg(file.value("path").toString()));
    }
    return {};
}

} // namespace

void VendrelDemo::InstallHandlers()
{
    // The handlers keep references to the state and some keep `this`, which holds because the
    // destructor takes the service down before the state.
    State& s = *state;
    // The variable has the same name as the `bs` in bs::LoginReq. That works because a name in
    // front of `::` is looked up among namespaces and types only, so the variable does not hide it
    // there.
    FakeVendrel::Server& bs = *service;

    // Login cannot go through OnCall, which refuses calls without a valid token, so it takes the
    // lock by itself. The client sends the salted hash, not the password. A new login replaces the
    // token, after which OnCall refuses calls that carry the earlier one. The token has to be at
    // least 16 characters long, since SealedEntry cuts its key from the front.
    bs.SetHandler("Login", [&s](const FakeGrpc::CallRecord& call) {
        const auto request = call.As<bs::LoginReq>();
        std::lock_guard lock(s.mutex);
        if (request.user() != kUser || request.pass() != PasswordHash(kPassword))
            return Reply::Of(Refused<bs::LoginResp>("用户名或密码错误"));
        // Its first 16 bytes seal the storage keys handed out in this session.
        s.token = "sandbox-vendrel-" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
        auto reply = Accepted<bs::LoginResp>();
        reply.set_token(s.token);
        return Reply::Of(reply);
    });

    // OnCall is given both message types by name, since they cannot be deduced from a lambda. The
    // answers run with the state's lock held, and their `s` is the same state, passed in by
    // OnCall.
    OnCall<bs::SyncAssetReq, bs::SyncAssetResp>(bs, s, "SyncAsset", [](const auto& request, State& s) {
        auto reply = Accepted<bs::SyncAssetResp>();
        reply.set_sleep_seconds(2);
        // The client sends back the key of what it already has, and a part is filled in only when
        // that key differs. The user's key hangs on the user id alone, so a client that has this
        // part does not get it again while the id stays the same.
        const std::string userKey = "user-" + std::to_string(s.userId);
        if (request.basic_asset_key() != userKey) {
            auto* basic = reply.mutable_basic_asset();
            basic->set_is_dirty(true);
            basic->set_key(userKey);
            auto* user = basic->mutable_user_info();
            user->set_user_id(s.userId);
            user->set_nick_name("演示用户");
            user->set_icon_url(s.avatarUrl.toStdString());
            user->set_balance(888.88f);
            user->set_show_balance(true);
            user->set_show_real_consume(true);
            user->set_is_use_discount_system(true);
        }
        // The key holds the version of the task list, so an unchanged list costs an almost empty
        // reply: a client that sends "tasks-7" gets tasks only once the version is no longer 7.
        const std::string taskKey = "tasks-" + std::to_string(s.taskVersion);
        if (request.task_asset_key() != taskKey) {
            auto* asset = reply.mutable_task_asset();
            asset->set_is_dirty(true);
            asset->set_key(taskKey);
            // The whole list goes out, not just what changed. Deleted tasks are still in it with
            // their deleted status, which is how the client learns of a deletion.
            for (const auto& [id, task] : s.tasks)
                *asset->add_add_task_list() = task;
            VendrelSeed::Descriptions(*asset);
        }
        return reply;
    });

    OnCall<bs::FindRenderConfigReq, bs::FindRenderConfigResp>(
        bs, s, "FindRenderConfig", [](const auto&, State& s) { return VendrelSeed::RenderConfig(s.envs); });

    // Creating and updating share this copy. The id comes from the caller, not from the message's
    // environment, and making an environment the default changes its neighbours in the state too.
    auto envFrom = [](State& s, int id, const bs::CreateRenderEnvReq_RenderEnv& from) {
        bs::FindRenderConfigResp_RenderEnv env;
        env.set_id(id);
        env.set_app_type(from.app_type());
        env.set_app_id(from.app_id());
        env.set_display_name(from.display_name());
        *env.mutable_plugin_version_id_list() = from.plugin_version_id_list();
        env.set_is_default(from.is_default());
        env.set_render_output_dir(from.render_output_dir());
        // At most one environment per application type stays the default: a new default takes the
        // flag from the others of its type and leaves other types alone. On an update the old
        // entry is among those cleared, which does no harm as it is overwritten right after.
        if (env.is_default()) {
            for (auto& other : s.envs)
                if (other.app_type() == env.app_type())
                    other.set_is_default(false);
        }
        return env;
    };
    OnCall<bs::CreateRenderEnvReq, bs::CreateRenderEnvResp>(
        bs, s, "CreateRenderEnv", [envFrom](const auto& request, State& s) {
            // The name is checked before an id is drawn, so a refused request uses up no number.
            if (request.render_env().display_name().empty())
                return Refused<bs::CreateRenderEnvResp>("环境名称不能为空");
            s.envs.push_back(envFrom(s, s.nextEnvId++, request.render_env()));
            auto reply = Accepted<bs::CreateRenderEnvResp>();
            // The reply carries the whole list because other environments may just have lost their
            // default flag.
            for (const auto& env : s.envs)
                *reply.add_render_env_list() = env;
            return reply;
        });
    OnCall<bs::UpdateRenderEnvReq, bs::UpdateRenderEnvResp>(
        bs, s, "UpdateRenderEnv", [envFrom](const auto& request, State& s) {
            // The iterator stays valid across envFrom, which changes entries of the list but
            // neither adds nor removes any.
            auto found =
                std::find_if(s.envs.begin(), s.envs.end(), [&](const auto& env) { return env.id() == request.id(); });
            if (found == s.envs.end())
                return Refused<bs::UpdateRenderEnvResp>("渲染环境不存在");
            *found = envFrom(s, request.id(), request.render_env());
            auto reply = Accepted<bs::UpdateRenderEnvResp>();
            for (const auto& env : s.envs)
                *reply.add_render_env_list() = env;
            return reply;
        });
    OnCall<bs::DeleteRenderEnvReq, bs::DeleteRenderEnvResp>(
        bs, s, "DeleteRenderEnv", [](const auto& request, State& s) {
            // An unknown id removes nothing and the call still succeeds, so deleting twice is no
            // error.
            std::erase_if(s.envs, [&](const auto& env) { return env.id() == request.id(); });
            auto reply = Accepted<bs::DeleteRenderEnvResp>();
            for (const auto& env : s.envs)
                *reply.add_render_env_list() = env;
            return reply;
        });

    OnCall<bs::FindUsableNodeTypeListReq, bs::FindUsableNodeTypeListResp>(
        bs, s, "FindUsableNodeTypeList", [](const auto&, State&) {
            auto reply = Accepted<bs::FindUsableNodeTypeListResp>();
            for (const auto& type : VendrelSeed::NodeTypes())
                *reply.add_node_type_list() = type;
            return reply;
        });

    // Uploads: the storage entry sealed under the token, then the new task.
    OnCall<bs::FindTaskUploadConfigReq, bs::FindTaskUploadConfigResp>(
        bs, s, "FindTaskUploadConfig", [this](const auto& request, State& s) {
            if (request.task_id().empty())
                return Refused<bs::FindTaskUploadConfigResp>("任务编号为空");
            // The task's json is kept under the client's upload id until NotifyTaskUploadSucceed
            // reads scene and camera from it. Asking again with the same id replaces it.
            s.uploadJson[request.task_id()] = request.task_json();
            auto reply = Accepted<bs::FindTaskUploadConfigResp>();
            *reply.mutable_oss_entry() = SealedEntry(context->moto, s.token);
            reply.set_bucket(kBucket);
            // The files of all uploads share one prefix while the lists have one per task. A file
            // that an earlier upload stored under the same sign and suffix therefore also
            // satisfies the check of a later one.
            reply.set_resource_prefix("uploads/resources/");
            reply.set_json_prefix(UploadJsonPrefix(request.task_id()));
            // Only a cloned task has an origin. Otherwise the prefix stays empty, where
            // UploadJsonPrefix would have made a path without a task id.
            const std::string& origin = request.clone_task_id();
            reply.set_origin_json_prefix(origin.empty() ? std::string() : UploadJsonPrefix(origin));
            return reply;
        });
    OnCall<bs::NotifyTaskUploadSucceedReq, bs::NotifyTaskUploadSucceedResp>(
        bs, s, "NotifyTaskUploadSucceed", [this](const auto& request, State& s) {
            // FindTaskUploadConfig must have been called with this id before, or there is no json
            // to make a task from.
            const auto json = s.uploadJson.find(request.task_id());
            if (json == s.uploadJson.end())
                return Refused<bs::NotifyTaskUploadSucceedResp>("未找到上传配置");
            // The check reads from the object store while OnCall holds the state's lock, so other
            // calls and the rendering steps wait until it is done. A failed check leaves no task
            // behind, and the client can report the upload again.
            if (auto complete = CheckUpload(context->moto, request.task_id()); !complete)
                return Refused<bs::NotifyTaskUploadSucceedResp>(complete.error().toStdString());
            const auto [scene, camera] = SceneAndCamera(json->second);
            // The new task gets a number of its own; the id the client uploaded under stays with
            // it as the upload task id.
            const std::string id = "VD" + std::to_string(s.nextTaskNumber++);
            // A new task has three frames whatever range its json asks for, so its render range
            // reads "1-3".
            const int frames = 3;
            VendrelTask task;
            task.set_task_id(id);
            task.set_app_type(pb::APP_TYPE_MAX);
            task.set_node_type(VendrelSeed::NodeTypes().front().node_type());
            // Starting at SCHEDULE makes Advance spend its first two steps on the scheduling
            // states before a frame starts.
            task.set_task_status(pb::TASK_MASTER_STATUS_SCHEDULE);
            task.set_create_time(VendrelSeed::Now());
            task.set_scene_name(scene);
            task.set_camera_name(camera);
            task.set_render_range("1-" + std::to_string(frames));
            task.set_number_of_total(frames);
            task.set_number_of_queueing(frames);
            task.set_upload_task_id(request.task_id());
            task.set_save_dir(s.saveDir.toStdString());
            task.set_oss_service(pb::OSS_SERVICE_AL_HZ);
            task.set_render_type(pb::RENDER_TYPE_MAX_VR);
            // SyncDownload hands out packages only for tasks whose download is under way, so
            // without this the results would never be offered.
            task.mutable_sync_download()->set_status(pb::SYNC_DOWNLOAD_STATUS_UNDERWAY);
            // Task and frames are both in the state before Render is called: Advance ends a script
            // whose task it cannot find and completes a task that has no frames to render.
            s.tasks[id] = task;
            s.frames[id] = VendrelSeed::Frames(id, frames, 0, 0, 0);
            s.Touch();
            Render(id, frames);
            return Accepted<bs::NotifyTaskUploadSucceedResp>();
        });
    OnCall<bs::FindTaskCloneConfigReq, bs::FindTaskCloneConfigResp>(
        bs, s, "FindTaskCloneConfig", [](const auto& request, State& s) {
            auto reply = Accepted<bs::FindTaskCloneConfigResp>();
            // The json is found by the id it was uploaded under. Without an entry the client gets
            // an empty object, so the answer still parses.
            const auto json = s.uploadJson.find(request.task_id());
            reply.set_task_json(json != s.uploadJson.end() ? json->second : "{}");
            reply.set_node_type(VendrelSeed::NodeTypes().front().node_type());
            for (const auto& type : VendrelSeed::NodeTypes())
                *reply.add_node_type_list() = type;
            return reply;
        });

    // Frames and results.
    OnCall<bs::FindTaskSlaveListReq, bs::FindTaskSlaveListResp>(
        bs, s, "FindTaskSlaveList", [](const auto& request, State& s) {
            auto reply = Accepted<bs::FindTaskSlaveListResp>();
            std::vector<VendrelFrame> chosen;
            // An empty filter lets everything through, and a frame has to pass both. An unknown
            // task has no frames and gives an empty page, not a refusal.
            for (const auto& frame : s.frames[request.master_id()]) {
                const bool typeOk =
                    request.task_type().empty() || std::find(request.task_type().begin(), request.task_type().end(),
                                                             frame.task_type()) != request.task_type().end();
                const bool statusOk = request.task_status().empty() ||
                                      std::find(request.task_status().begin(), request.task_status().end(),
                                                frame.task_status()) != request.task_status().end();
                if (typeOk && statusOk)
                    chosen.push_back(frame);
            }
            // Paging comes after filtering, so the totals count the chosen frames only: 3 failed
            // ones out of 50 make one page.
            for (const auto& frame : Page(chosen, request.page(), reply.mutable_page()))
                *reply.add_task_list() = frame;
            VendrelSeed::FrameDescriptions(reply);
            return reply;
        });
    OnCall<bs::FindTaskMasterResultReq, bs::FindTaskMasterResultResp>(
        bs, s, "FindTaskMasterResult", [](const auto&, State& s) {
            auto reply = Accepted<bs::FindTaskMasterResultResp>();
            // The one preview picture stands for the result of whichever task is asked for.
            reply.set_url(s.previewUrl.toStdString());
            return reply;
        });
    OnCall<bs::FindTaskPreviewReq, bs::FindTaskPreviewResp>(bs, s, "FindTaskPreview", [](const auto&, State& s) {
        auto reply = Accepted<bs::FindTaskPreviewResp>();
        reply.set_url_picture(s.previewUrl.toStdString());
        reply.set_url_progress(s.previewUrl.toStdString());
        return reply;
    });
    OnCall<bs::FindTaskSlaveResultReq, bs::FindTaskSlaveResultResp>(
        bs, s, "FindTaskSlaveResult", [this](const auto& request, State& s) {
            auto reply = Accepted<bs::FindTaskSlaveResultResp>();
            *reply.mutable_oss_entry() = SealedEntry(context->moto, s.token);
            reply.set_bucket(kBucket);
            // Frames without a stored result are left out of the map, so the client has to expect
            // fewer keys than the ids it sent.
            for (const auto& id : request.task_ids()) {
                const auto found = s.results.find(id);
                if (found != s.results.end())
                    (*reply.mutable_key())[id] = found->second.pkg.key();
            }
            return reply;
        });
    OnCall<bs::FindFailedFrameRangeReq, bs::FindFailedFrameRangeResp>(
        bs, s, "FindFailedFrameRange", [](const auto& request, State& s) {
            std::string range;
            // Failed frames are listed one by one and not joined into spans: failures at 2, 3 and
            // 5 give "2,3,5". Without failures the range is empty.
            for (const auto& frame : s.frames[request.task_id()]) {
                if (frame.task_status() == pb::TASK_SLAVE_STATUS_FAILURE)
                    range += (range.empty() ? "" : ",") + std::to_string(frame.frame_number());
            }
            auto reply = Accepted<bs::FindFailedFrameRangeResp>();
            reply.set_frame_range(range);
            return reply;
        });

    // Task actions: each changes the task and lets the next sync hand it out.
    OnCall<bs::ConfirmTestFrameReq, bs::ConfirmTestFrameResp>(
        bs, s, "ConfirmTestFrame", [this](const auto& request, State& s) {
            // Only a task that waits for its test frame can be confirmed, so a second confirmation
            // is refused and starts no second script.
            auto found = s.tasks.find(request.task_id());
            if (found == s.tasks.end() || found->second.task_status() != pb::TASK_MASTER_STATUS_TEST_FRAME_WAIT)
                return Refused<bs::ConfirmTestFrameResp>("任务不在等待确认状态");
            // The status changes before rendering resumes, because Advance stops at a waiting task
            // and its script would then idle to the end.
            found->second.set_task_status(pb::TASK_MASTER_STATUS_PICTURE);
            s.Touch();
            Render(request.task_id(), static_cast<int>(s.frames[request.task_id()].size()));
            return Accepted<bs::ConfirmTestFrameResp>();
        });
    OnCall<bs::CancelTaskMasterReq, bs::CancelTaskMasterResp>(
        bs, s, "CancelTaskMaster", [](const auto& request, State& s) {
            auto found = s.tasks.find(request.task_id());
            if (found == s.tasks.end())
                return Refused<bs::CancelTaskMasterResp>("任务不存在");
            // Finished frames keep their success and stay available for download; the rest count
            // as failed.
            for (auto& frame : s.frames[request.task_id()]) {
                if (frame.task_status() != pb::TASK_SLAVE_STATUS_SUCCESS)
                    frame.set_task_status(pb::TASK_SLAVE_STATUS_FAILURE);
            }
            // The completed status also ends a running script: its next step sees it and returns
            // false.
            found->second.set_task_status(pb::TASK_MASTER_STATUS_COMPLETED);
            found->second.set_completed_time(VendrelSeed::Now());
            s.Touch();
            return Accepted<bs::CancelTaskMasterResp>();
        });
    OnCall<bs::CancelTaskSlaveReq, bs::CancelTaskSlaveResp>(
        bs, s, "CancelTaskSlave", [](const auto& request, State& s) {
            // Only frames named in the list and not yet finished are changed. The task keeps its
            // status; a script still running passes over failed frames and completes the task once
            // nothing is left to render.
            for (auto& frame : s.frames[request.master_id()]) {
                if (std::find(request.task_list().begin(), request.task_list().end(), frame.task_id()) !=
                        request.task_list().end() &&
                    frame.task_status() != pb::TASK_SLAVE_STATUS_SUCCESS)
                    frame.set_task_status(pb::TASK_SLAVE_STATUS_FAILURE);
            }
            s.Touch();
            return Accepted<bs::CancelTaskSlaveResp>();
        });
    OnCall<bs::PauseTaskReq, bs::PauseTaskResp>(bs, s, "PauseTask", [this](const auto& request, State& s) {
        auto found = s.tasks.find(request.task_id());
        if (found == s.tasks.end())
            return Refused<bs::PauseTaskResp>("任务不存在");
        // A pause time other than 0 means paused. The old value is read before it is overwritten,
        // because only a real change from paused to running may start a script: resuming a task
        // that already runs would put a second script beside the first and render two frames per
        // step.
        const bool wasPaused = found->second.pause_time() != 0;
        // No script is stopped here. The next step finds the pause time set and ends its script by
        // itself.
        found->second.set_pause_time(request.pause() ? VendrelSeed::Now() : 0);
        s.Touch();
        if (wasPaused && !request.pause())
            Render(request.task_id(), static_cast<int>(s.frames[request.task_id()].size()));
        return Accepted<bs::PauseTaskResp>();
    });
    OnCall<bs::FindTaskUseNodeNumberReq, bs::FindTaskUseNodeNumberResp>(
        bs, s, "FindTaskUseNodeNumber", [](const auto&, State&) {
            auto reply = Accepted<bs::FindTaskUseNodeNumberResp>();
            reply.set_number(2);
            reply.set_max_number(20);
            return reply;
        });
    OnCall<bs::SetTaskUseNodeNumberReq, bs::SetTaskUseNodeNumberResp>(
        bs, s, "SetTaskUseNodeNumber", [](const auto& request, State&) {
            // The upper limit has to agree with the maximum that FindTaskUseNodeNumber reports.
            if (request.number() < 1 || request.number() > 20)
                return Refused<bs::SetTaskUseNodeNumberResp>("节点数量超出范围");
            return Accepted<bs::SetTaskUseNodeNumberResp>();
        });
    OnCall<bs::FindRerenderTaskConfigReq, bs::FindRerenderTaskConfigResp>(
        bs, s, "FindRerenderTaskConfig", [](const auto&, State&) {
            auto reply = Accepted<bs::FindRerenderTaskConfigResp>();
            reply.set_node_type(VendrelSeed::NodeTypes().front().node_type());
            for (const auto& type : VendrelSeed::NodeTypes())
                *reply.add_node_type_list() = type;
            return reply;
        });
    OnCall<bs::RerenderTaskReq, bs::RerenderTaskResp>(bs, s, "RerenderTask", [this](const auto& request, State& s) {
        auto found = s.tasks.find(request.master_id());
        if (found == s.tasks.end())
            return Refused<bs::RerenderTaskResp>("任务不存在");
        // Only the frames put back in the queue need steps. With one of three queued, Render(id,
        // 1) makes 4 steps: the first starts the frame, the second finishes it and completes the
        // task, and the other two idle.
        int queued = 0;
        for (auto& frame : s.frames[request.master_id()]) {
            // An empty list of frames means the whole task.
            const bool all = request.slave_id_list().empty();
            if (all || std::find(request.slave_id_list().begin(), request.slave_id_list().end(), frame.task_id()) !=
                           request.slave_id_list().end()) {
                frame.set_task_status(pb::TASK_SLAVE_STATUS_QUEUE);
                frame.set_number_of_rerender(frame.number_of_rerender() + 1);
                ++queued;
            }
        }
        // A completed task has to leave that status first, or Advance would refuse it. It goes
        // straight to PICTURE, so the scheduling steps are not repeated.
        found->second.set_task_status(pb::TASK_MASTER_STATUS_PICTURE);
        s.Touch();
        Render(request.master_id(), queued);
        return Accepted<bs::RerenderTaskResp>();
    });
    OnCall<bs::DeleteTaskReq, bs::DeleteTaskResp>(bs, s, "DeleteTask", [](const auto& request, State& s) {
        for (const auto& id : request.task_list()) {
            // The task is only marked, not erased, so that the next sync can carry its deleted
            // status; a script that still renders it ends at its next step. Unknown ids are passed
            // over.
            auto found = s.tasks.find(id);
            if (found != s.tasks.end())
                found->second.set_task_status(pb::TASK_MASTER_STATUS_DELETED);
        }
        s.Touch();
        return Accepted<bs::DeleteTaskResp>();
    });
    OnCall<bs::UpdateTaskRemarkReq, bs::UpdateTaskRemarkResp>(
        bs, s, "UpdateTaskRemark", [](const auto& request, State& s) {
            auto found = s.tasks.find(request.task_id());
            if (found == s.tasks.end())
                return Refused<bs::UpdateTaskRemarkResp>("任务不存在");
            found->second.set_remark(request.remark());
            s.Touch();
            return Accepted<bs::UpdateTaskRemarkResp>();
        });
    OnCall<bs::UpdateResultSaveDirReq, bs::UpdateResultSaveDirResp>(
        bs, s, "UpdateResultSaveDir", [](const auto& request, State& s) {
            auto found = s.tasks.find(request.task_id());
            if (found == s.tasks.end())
                return Refused<bs::UpdateResultSaveDirResp>("任务不存在");
            // SyncDownload puts the task's current folder into the packages it hands out, so
            // results stored earlier but not yet fetched go to the new folder too.
            found->second.set_save_dir(request.save_dir());
            s.Touch();
            return Accepted<bs::UpdateResultSaveDirResp>();
        });

    // The automatic download: results not yet reported as downloaded.
    OnCall<bs::SyncDownloadReq, bs::SyncDownloadResp>(bs, s, "SyncDownload", [this](const auto& request, State& s) {
        auto reply = Accepted<bs::SyncDownloadResp>();
        // A limit of 0 or less counts as 10.
        const int limit = request.limit() > 0 ? request.limit() : 10;
        for (const auto& [slaveId, result] : s.results) {
            if (reply.pkg_list_size() >= limit)
                break;
            const auto task = s.tasks.find(result.pkg.master_id());
            // Left out are results already fetched, those whose task is gone and those whose
            // download is paused or cancelled. A package is offered again on later calls until the
            // client reports success for it.
            if (result.downloaded || task == s.tasks.end() ||
                task->second.sync_download().status() != pb::SYNC_DOWNLOAD_STATUS_UNDERWAY)
                continue;
            // An empty list of tasks asks for the results of all of them.
            if (!request.master_ids().empty() && std::find(request.master_ids().begin(), request.master_ids().end(),
                                                           result.pkg.master_id()) == request.master_ids().end())
                continue;
            // The stored package is copied and completed for this answer: the folder may have
            // changed since the frame finished, and the storage keys are sealed under the token of
            // the present session.
            auto* pkg = reply.add_pkg_list();
            *pkg = result.pkg;
            pkg->set_save_dir(task->second.save_dir());
            *pkg->mutable_oss_entry() = SealedEntry(context->moto, s.token);
        }
        return reply;
    });
    OnCall<bs::NotifySyncDownloadStatusReq, bs::NotifySyncDownloadStatusResp>(
        bs, s, "NotifySyncDownloadStatus", [](const auto& request, State& s) {
            auto found = s.results.find(request.slave_id());
            if (found == s.results.end())
                return Refused<bs::NotifySyncDownloadStatusResp>("下载包不存在");
            // A package counts once, however often its success is reported. A reported failure
            // changes nothing, so the package is offered again.
            if (request.is_succeed() && !found->second.downloaded) {
                found->second.downloaded = true;
                auto* download = s.tasks[request.master_id()].mutable_sync_download();
                // This counter catches up with the total, which StoreResult raises by one per
                // stored result.
                download->set_downloaded(download->downloaded() + 1);
                s.Touch();
            }
            return Accepted<bs::NotifySyncDownloadStatusResp>();
        });
    OnCall<bs::FindSyncDownloadListReq, bs::FindSyncDownloadListResp>(
        bs, s, "FindSyncDownloadList", [](const auto& request, State& s) {
            auto reply = Accepted<bs::FindSyncDownloadListResp>();
            std::vector<bs::FindSyncDownloadListResp_Pkg> pending;
            for (const auto& [slaveId, result] : s.results) {
                // Unlike SyncDownload, this list keeps paused and cancelled downloads and gives
                // their status, so the client can still show them. An empty task id asks for all
                // tasks.
                if (result.downloaded ||
                    (!request.master_id().empty() && result.pkg.master_id() != request.master_id()))
                    continue;
                const VendrelTask& task = s.tasks[result.pkg.master_id()];
                bs::FindSyncDownloadListResp_Pkg item;
                item.set_user_id(s.userId);
                item.set_slave_id(slaveId);
                item.set_master_id(result.pkg.master_id());
                item.set_group_slave_number(1);
                item.set_create_time(VendrelSeed::Now());
                item.set_pkg_status(task.sync_download().status());
                item.set_scene_name(task.scene_name());
                item.set_camera_name(task.camera_name());
                item.set_save_dir(task.save_dir());
                item.set_pkg_size(result.pkg.pkg_size());
                pending.push_back(item);
            }
            // The page is cut from the pending packages only, so its totals do not count what has
            // been fetched.
            for (const auto& item : Page(pending, request.page(), reply.mutable_page()))
                *reply.add_list() = item;
            return reply;
        });
    // Pausing, resuming and cancelling change nothing but the status that SyncDownload checks. The
    // stored results stay, so packages not yet fetched are offered again once the status is back
    // to under way. False means there is no such task.
    auto setDownload = [](State& s, const std::string& id, pb::SyncDownloadStatus status) {
        auto found = s.tasks.find(id);
        if (found == s.tasks.end())
            return false;
        found->second.mutable_sync_download()->set_status(status);
        s.Touch();
        return true;
    };
    OnCall<bs::PauseSyncDownloadReq, bs::PauseSyncDownloadResp>(
        bs, s, "PauseSyncDownload", [setDownload](const auto& request, State& s) {
            // Without the pause flag the call resumes. The present status is not looked at, so
            // this also brings a cancelled download back.
            if (!setDownload(s, request.task_id(),
                             request.pause() ? pb::SYNC_DOWNLOAD_STATUS_PAUSED : pb::SYNC_DOWNLOAD_STATUS_UNDERWAY))
                return Refused<bs::PauseSyncDownloadResp>("任务不存在");
            return Accepted<bs::PauseSyncDownloadResp>();
        });
    OnCall<bs::CancelSyncDownloadReq, bs::CancelSyncDownloadResp>(
        bs, s, "CancelSyncDownload", [setDownload](const auto& request, State& s) {
            // Packages not yet fetched are no longer handed out after this, while the counters
            // keep what was downloaded before.
            if (!setDownload(s, request.task_id(), pb::SYNC_DOWNLOAD_STATUS_CANCELLED))
                return Refused<bs::CancelSyncDownloadResp>("任务不存在");
            return Accepted<bs::CancelSyncDownloadResp>();
        });
}

} // namespace Sandbox
