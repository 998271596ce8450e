// The Ostrick sandbox service: login with enciphered fields, asset sync,
// announcements, render software and configurations, uploads that render on
// the timeline, results over HTTP, task actions and the lucky draw.
#include "Ostrick/OstrickDemo.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <unistd.h>

#include <algorithm>

#include "Archive/Archive.h"
#include "Core/NotInSandbox.h"
#include "Ostrick/OstrickState.h"
#include "FakeGrpc/BasicReply.h"
#include "Support/Files.h"
#include "Support/Seal.h"

namespace Sandbox {

using FakeGrpc::Accepted;
using FakeGrpc::Refused;

namespace {

using Reply = FakeGrpc::Reply;

// A handler for a signed-in call: the request's token must be this session's.
template <class Req, class Resp>
void OnCall(FakeOstrick::Server& service, OstrickDemo::State& state, const std::string& method,
            std::function<Resp(const Req&, OstrickDemo::State&)> answer)
{
    // The answer runs with state.mutex held from the token check to the finished reply, so it sees
    // and changes the state as one unit. An answer must not lock the mutex again, and must not
    // wait for anything that needs it, such as a timeline step.
    service.SetHandler(method, [&state, answer](const FakeGrpc::CallRecord& call) {
        const Req request = call.As<Req>();
        std::lock_guard lock(state.mutex);
        // The token is empty until the first login. Without the first test, a request that carries
        // no token would match it and pass as signed in.
        if (state.token.empty() || request.sessiontoken() != state.token)
            return Reply::Of(Refused<Resp>("登录已失效，请重新登录"));
        return Reply::Of(answer(request, state));
    });
}

// A small zip of one rendered picture, as a result package.
QByteArray ResultPackage(const std::string& taskId)
{
    // The folder and the zip in it vanish when scratch goes out of scope, so the package is
    // returned as bytes. The picture is 2048 equal bytes: it gives the zip some content but is not
    // a decodable image.
    QTemporaryDir scratch;
    const QString path = scratch.path() + "/result.zip";
    TestKit::MakeArchive(path, {{taskId + "/render.png", std::string(2048, '\x42')}});
    return TestKit::ReadFile(path);
}

} // namespace

OstrickDemo::OstrickDemo()
    : state(std::make_unique<State>())
{
}

OstrickDemo::~OstrickDemo()
{
    // The binding calls into the service, whose handlers use the state.
    binding.reset();
    // The state itself outlives both, since members are destroyed only after this body has run.
    service.reset();
}

// Tries up to eight addresses until both ports can be bound on the same one. On success address,
// service and binding are all set; on failure service and binding are empty and Start gives up.
std::expected<void, QString> OstrickDemo::Listen()
{
    // The client reaches the service on port 8080 and its HTTP form on 18080
    // of the same host: a loopback address of this process's own.
    const int pid = static_cast<int>(::getpid());
    for (int variant = 0; variant < 8; ++variant) {
        address = QString("127.%1.%2.%3").arg(200 + variant * 5 + pid / 65536 % 5).arg(pid / 256 % 256).arg(pid % 256);
        try {
            service = std::make_unique<FakeOstrick::Server>(address.toStdString() + ":8080");
        } catch (const std::exception&) {
            // The server reports a failed start by throwing, which here only means trying the next
            // address.
            continue;
        }
        binding = std::make_unique<TestKit::HttpServer>();
        if (binding->Start(QHostAddress(address), 18080)) {
            service->BindHttp(*binding);
            return {};
        }
        // One port alone is of no use, so the service that did start is given up too before the
        // next address is tried.
        binding.reset();
        service.reset();
    }
    return std::unexpected(QString("no loopback address had ports 8080 and 18080 free"));
}

std::expected<void, QString> OstrickDemo::Start(Context& context)
{
    // Only the address is kept. Handlers and timeline steps read the context long after Start has
    // returned, so the caller's object must live as long as this demo and stay where it is.
    this->context = &context;
    if (auto listening = Listen(); !listening)
        return listening;
    if (auto bucket = TestKit::CreateBucket(context.moto, kBucket); !bucket)
        return std::unexpected(bucket.error());
    TestKit::HttpServer& web = *context.web;
    // Ends in a slash: a task's link is made by appending its id and ".zip", and has to match the
    // route registered for the same id.
    state->resultUrlBase = web.Url("/ostrick/results/").toStdString();
    state->previewUrl = web.Url("/ostrick/preview.svg").toStdString();
    const QByteArray picture = "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='240'>"
                               "<rect width='400' height='240' fill='#F08A24'/>"
                               "<circle cx='200' cy='120' r='70' fill='#FFD27A'/></svg>";
    for (const char* path :
         {"/ostrick/avatar.svg", "/ostrick/preview.svg", "/ostrick/banner.svg", "/ostrick/wechat.svg"})
        web.Route("GET", path, TestKit::HttpReply{200, {{"Content-Type", "image/svg+xml"}}, picture});
    web.Route("GET", "/ostrick/results/", TestKit::HttpReply::Text(404, "no such result"));
    web.Route("GET", "/osk/addr.json",
              TestKit::HttpReply::Text(200, QJsonDocument(QJsonObject{{"bs", address + ":8080"}}).toJson()));
    web.Route("GET", "/api/client_v2/maxScript", TestKit::HttpReply::Text(200, R"({"update": false})"));
    OstrickSeed::Fill(*state, web.Url("/ostrick/avatar.svg"));
    state->user.set_customerwechatcodeurl(web.Url("/ostrick/wechat.svg").toStdString());
    // Tasks seeded as finished never go through Render, which registers the route for the others,
    // so their packages are put up here.
    for (const auto& [id, task] : state->tasks) {
        if (task.status() == pb::RenderSuccess)
            web.Route("GET", QString::fromStdString("/ostrick/results/" + id + ".zip"),
                      TestKit::HttpReply{200, {{"Content-Type", "application/zip"}}, ResultPackage(id)});
    }
    // The port has been open since Listen, but no handler that touches the state is registered
    // before this call. That is why the seeding above can work without the mutex.
    InstallHandlers();

    context.settings.Set("Ostrick", "ServiceHost", address);
    context.settings.Set("Ostrick", "EndpointFileUrl1", web.Url("/osk/addr.json"));
    context.settings.Set("Ostrick", "EndpointFileUrl2", web.Url("/osk/addr.json"));
    context.settings.Set("Ostrick", "LoginFieldKey", kLoginFieldKey);
    context.settings.Set("Ostrick", "ScriptUpdateSite", web.Url());
    // The web sites and tools, which the sandbox does not imitate.
    for (const char* key :
         {"WebSite", "VrToolSite", "ModelToolSite", "RoamToolSite", "CustomerServiceUrl", "SpeedTestPage"})
        context.settings.Set("Ostrick", key, NotInSandbox(web, QString("ostrick/") + key));
    context.accounts << QString("%1 / %2").arg(kAccount, kPassword);
    // These scripts only start to move once the event loop runs, after Start has returned.
    Render("OT1001");
    Render("OT1002");
    return {};
}

// Queues the script that takes a task from its present status to RenderSuccess. Handlers call this
// with state->mutex held; that cannot deadlock, because Timeline::Run only queues the script and
// the steps lock the mutex later, on the timeline's thread. The script holds the task's id, not a
// reference, so the task may disappear while steps are pending.
void OstrickDemo::Render(const std::string& taskId)
{
    // Builds one step: a closure that sets the given status and whatever belongs to it. The lookup
    // and the checks happen when the step fires, not when the script is made.
    auto move = [this, taskId](pb::TaskStatus status) {
        return [this, taskId, status]() {
            std::lock_guard lock(state->mutex);
            // The test below relies on the order of the enum: a status from SplitFailure on counts
            // as final. The cancel helper in InstallHandlers draws the line at the same value, so
            // keep the two in agreement.
            auto found = state->tasks.find(taskId);
            // A task cancelled or deleted meanwhile stays as it is.
            if (found == state->tasks.end() || found->second.status() == pb::Canceling ||
                found->second.status() >= pb::SplitFailure)
                return;
            pb::ClientTaskEntry& task = found->second;
            task.set_status(status);
            // Zero means not started yet, so a start time that is already set is kept. The
            // RenderSuccess step subtracts it to get the seconds used.
            if (status == pb::Rendering && task.startat() == 0)
                task.set_startat(OstrickSeed::Now());
            // Grows by 20 with each of the four steps, so a task that begins at 0 shows 20, 40, 60
            // and 80. A clone begins with the value of its original and may reach the cap of 95.
            // The next line keeps the peak.
            task.set_curmemoryprecent(std::min(95, task.curmemoryprecent() + 20));
            task.set_maxmemoryprecent(std::max(task.maxmemoryprecent(), task.curmemoryprecent()));
            if (status == pb::RenderSuccess) {
                task.set_completedat(OstrickSeed::Now());
                task.set_useseconds(static_cast<int>(task.completedat() - task.startat()));
                // The three amounts and the text belong together: 20 percent off 6.0 leaves 4.8,
                // which is what "8折" says. Change them as a set.
                task.set_consumeoriginal(6.0f);
                task.set_consumeactual(4.8f);
                task.set_realcost(4.8f);
                task.set_consumediscountdesc("8折");
                task.set_resultpackageurl(state->resultUrlBase + taskId + ".zip");
                // The route is added while the mutex is still held, so by the time a client can
                // read the new link from the state, the package is there to fetch.
                context->web->Route(
                    "GET", QString::fromStdString("/ostrick/results/" + taskId + ".zip"),
                    TestKit::HttpReply{200, {{"Content-Type", "application/zip"}}, ResultPackage(taskId)});
            }
            state->Touch();
        };
    };
    // Each number counts from the step before, so the statuses come after 2, 4, 6 and 12 steps;
    // with the default step of 3 s a render ends after 36 s.
    context->timeline->Run({{2, move(pb::EnvInstall)},
                            {2, move(pb::SourceDownloading)},
                            {2, move(pb::Rendering)},
                            {6, move(pb::RenderSuccess)}});
}

void OstrickDemo::InstallHandlers()
{
    State& s = *state;
    FakeOstrick::Server& bs = *service;

    // Registered directly and not through OnCall, because there is no token to check before a
    // login. It therefore has to take the mutex itself.
    bs.SetHandler("Login", [&s](const FakeGrpc::CallRecord& call) {
        const auto request = call.As<pb::LoginRequest>();
        std::lock_guard lock(s.mutex);
        // The fields arrive enciphered and are never deciphered here. The expected values are
        // sealed with the same key and compared, which works because ECB mode gives equal output
        // for equal input.
        if (request.loginid() != TestKit::SealAesEcb(kAccount, kLoginFieldKey) ||
            request.password() != TestKit::SealAesEcb(kPassword, kLoginFieldKey))
            return Reply::Of(Refused<pb::LoginResponse>("账号或密码错误"));
        // There is one session at a time: a new login replaces the token, and OnCall then refuses
        // calls that still carry the old one.
        s.token = "sandbox-ostrick-" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
        auto reply = Accepted<pb::LoginResponse>();
        reply.set_sessiontoken(s.token);
        reply.set_userid(s.userId);
        return Reply::Of(reply);
    });
    OnCall<pb::SyncAssetsRequest, pb::SyncAssetsResponse>(bs, s, "SyncAssets", [](const auto& request, State& s) {
        auto reply = Accepted<pb::SyncAssetsResponse>();
        reply.set_waitseconds(2);
        auto* assets = reply.mutable_assets();
        // The key depends on the user id alone, so a client that sends it back is not sent the
        // user again. A change to s.user during a session would need a key that changes with it.
        const std::string basicKey = "user-" + std::to_string(s.userId);
        assets->set_basicassetkey(basicKey);
        if (request.basicassetkey() != basicKey) {
            assets->set_basicassetdirty(true);
            *assets->mutable_basicasset() = s.user;
        }
        // The client returns the key it got last. At version 7 a client holding "tasks-6", or no
        // key, gets the full map with mode All; one holding "tasks-7" gets mode Not and no tasks.
        // The full map is also how a client learns of deletions: the task is simply absent.
        const std::string taskKey = "tasks-" + std::to_string(s.taskVersion);
        assets->set_taskassetskey(taskKey);
        if (request.taskassetskey() != taskKey) {
            assets->set_taskassetssyncmode(pb::All);
            for (const auto& [id, task] : s.tasks)
                (*assets->mutable_taskassets())[id] = task;
        } else {
            assets->set_taskassetssyncmode(pb::Not);
        }
        return reply;
    });
    OnCall<pb::GetOperationalMessageRequest, pb::GetOperationalMessageResponse>(
        bs, s, "GetOperationalMessage", [this](const auto&, State&) {
            auto reply = Accepted<pb::GetOperationalMessageResponse>();
            const std::pair<const char*, const char*> texts[] = {{"演示环境：所有数据都来自本机的模拟服务", ""},
                                                                 {"新用户首单八折", "/ostrick/notice"}};
            int id = 1;
            for (const auto& [content, path] : texts) {
                auto* message = reply.add_textmsg();
                message->set_content(content);
                // The first text has an empty path, so *path is the terminating zero and its link
                // stays empty instead of pointing at the bare web address.
                message->set_jumpurl(*path ? context->web->Url(path).toStdString() : std::string());
                message->set_id(id++);
            }
            auto* image = reply.add_imagemsg();
            image->set_content(context->web->Url("/ostrick/banner.svg").toStdString());
            // The loop has used ids 1 and 2, so the image gets 3 and ids stay unique across both
            // kinds of message.
            image->set_id(id);
            reply.set_publicwechatcodeurl(context->web->Url("/ostrick/wechat.svg").toStdString());
            return reply;
        });

    // Uploads and the tasks they make.
    OnCall<pb::FindTaskUploadConfigRequest, pb::FindTaskUploadConfigResponse>(
        bs, s, "FindTaskUploadConfig", [this](const auto& request, State& s) {
            // The number is taken and advanced under the mutex that OnCall holds, so parallel
            // uploads get different ids. UserCloneTask draws from the same counter.
            const std::string id = "OT" + std::to_string(s.nextTask++);
            pb::ClientTaskEntry task;
            task.set_taskid(id);
            task.set_scenename(request.scenename().empty() ? "新任务" : request.scenename());
            task.set_cameraname("Camera001");
            // No script is started yet. The task stays in this status until
            // NotifyTaskUploadCompleted reports how the upload went.
            task.set_status(pb::Submitting);
            task.set_createat(OstrickSeed::Now());
            task.set_sourcefilesize(request.sourcepackagesize());
            task.set_nodetype(pb::CPU_T096_G128_D256);
            task.set_nodetypedesc("96线程 128G");
            s.tasks[id] = task;
            auto reply = Accepted<pb::FindTaskUploadConfigResponse>();
            reply.set_taskid(id);
            auto* config = reply.mutable_ossconfig();
            // 16 bytes is a valid AES key length. substr cannot come up short, since the fixed
            // start of the token from Login already has 16 characters; a shorter start would still
            // be filled up from the random part.
            const std::string key = s.token.substr(0, 16);
            config->set_ak(TestKit::SealAesEcb(context->moto.accessKey.toStdString(), key));
            config->set_sk(TestKit::SealAesEcb(context->moto.secretKey.toStdString(), key));
            config->set_endpoint(context->moto.endpoint.toStdString());
            config->set_region(context->moto.region.toStdString());
            config->set_bucket(kBucket);
            config->set_disablessl(true);
            // Path style puts the bucket in the URL path instead of the host name, so the endpoint
            // needs no name of its own for each bucket.
            config->set_s3forcepathstyle(true);
            config->set_ossservice(pb::AliShangHai);
            reply.set_sourcepackagekey("sources/" + id + ".zip");
            return reply;
        });
    OnCall<pb::NotifyTaskUploadCompletedRequest, pb::NotifyTaskUploadCompletedResponse>(
        bs, s, "NotifyTaskUploadCompleted", [this](const auto& request, State& s) {
            auto found = s.tasks.find(request.taskid());
            if (found == s.tasks.end())
                return Refused<pb::NotifyTaskUploadCompletedResponse>("任务不存在");
            // The outcome is taken from the request; the bucket is not looked at. A failed upload
            // keeps its task, with the client's message as the tip, and gets no timeline script.
            if (!request.ok()) {
                found->second.set_status(pb::SubmitFailure);
                found->second.set_tipmsg(request.msg());
            } else {
                found->second.set_status(pb::Scheduling);
                Render(request.taskid());
            }
            s.Touch();
            return Accepted<pb::NotifyTaskUploadCompletedResponse>();
        });

    // Render software and configurations.
    OnCall<pb::FindPlatformRenderSoftwareRequest, pb::FindPlatformRenderSoftwareResponse>(
        bs, s, "FindPlatformRenderSoftware", [](const auto&, State&) {
            auto reply = Accepted<pb::FindPlatformRenderSoftwareResponse>();
            for (const auto& software : OstrickSeed::Software())
                *reply.add_software() = software;
            return reply;
        });
    OnCall<pb::FindPlatformRenderPluginRequest, pb::FindPlatformRenderPluginResponse>(
        bs, s, "FindPlatformRenderPlugin", [](const auto& request, State&) {
            auto reply = Accepted<pb::FindPlatformRenderPluginResponse>();
            for (const auto& plugin : OstrickSeed::Plugins(request.softwareid()))
                *reply.add_plugin() = plugin;
            return reply;
        });
    OnCall<pb::FindRenderConfigListRequest, pb::FindRenderConfigListResponse>(
        bs, s, "FindRenderConfigList", [](const auto&, State& s) {
            auto reply = Accepted<pb::FindRenderConfigListResponse>();
            for (const auto& config : s.configs)
                *reply.add_configlist() = config;
            return reply;
        });
    // Shared by create and modify. The config must already carry its final id, because the default
    // handling at the end uses it to tell this config from the others; create therefore sets the
    // id first.
    auto fill = [](State& s, pb::RenderConfig& config, const std::string& name, int softwareId,
                   const google::protobuf::RepeatedField<int>& plugins, bool isDefault) {
        config.set_name(name);
        config.set_softwareid(softwareId);
        // If no software has this id, the type is left alone: unset for a new config, the old one
        // for a modified config.
        for (const auto& software : OstrickSeed::Software())
            if (software.id() == softwareId)
                config.set_softwaretype(software.type());
        // Without this, modifying a config would append the new plugins to the old ones.
        config.clear_plugins();
        for (int id : plugins)
            *config.add_plugins() = OstrickSeed::PluginVersion(id);
        config.set_isdefault(isDefault);
        // Keeps at most one default per software type: making one config the default takes the
        // mark from others of its type and leaves other types alone. Clearing the mark appoints no
        // successor, so a type can be without a default.
        if (isDefault) {
            for (auto& other : s.configs)
                if (other.id() != config.id() && other.softwaretype() == config.softwaretype())
                    other.set_isdefault(false);
        }
    };
    OnCall<pb::CreateRenderConfigRequest, pb::CreateRenderConfigResponse>(
        bs, s, "CreateRenderConfig", [fill](const auto& request, State& s) {
            if (request.name().empty())
                return Refused<pb::CreateRenderConfigResponse>("配置名称不能为空");
            pb::RenderConfig config;
            config.set_id(s.nextConfig++);
            fill(s, config, request.name(), request.softwareid(), request.plugins(), request.isdefault());
            s.configs.push_back(config);
            return Accepted<pb::CreateRenderConfigResponse>();
        });
    OnCall<pb::ModifyRenderConfigRequest, pb::ModifyRenderConfigResponse>(
        bs, s, "ModifyRenderConfig", [fill](const auto& request, State& s) {
            auto found =
                std::find_if(s.configs.begin(), s.configs.end(), [&](const auto& c) { return c.id() == request.id(); });
            if (found == s.configs.end())
                return Refused<pb::ModifyRenderConfigResponse>("渲染配置不存在");
            // fill changes entries but never adds or removes any, so found stays valid throughout.
            fill(s, *found, request.name(), request.softwareid(), request.plugins(), request.isdefault());
            return Accepted<pb::ModifyRenderConfigResponse>();
        });
    OnCall<pb::DeleteRenderConfigRequest, pb::DeleteRenderConfigResponse>(
        bs, s, "DeleteRenderConfig", [](const auto& request, State& s) {
            // An id that does not exist removes nothing and is still accepted, so a repeated
            // delete succeeds.
            std::erase_if(s.configs, [&](const auto& c) { return c.id() == request.configid(); });
            return Accepted<pb::DeleteRenderConfigResponse>();
        });
    OnCall<pb::FindUsableNodeTypeRequest, pb::FindUsableNodeTypeResponse>(
        bs, s, "FindUsableNodeType", [](const auto&, State&) {
            auto reply = Accepted<pb::FindUsableNodeTypeResponse>();
            for (const auto& type : OstrickSeed::NodeTypes())
                *reply.add_usablenodetype() = type;
            return reply;
        });

    // Task actions and links.
    OnCall<pb::FindTaskPreviewURLRequest, pb::FindTaskPreviewURLResponse>(
        bs, s, "FindTaskPreviewURL", [](const auto&, State& s) {
            auto reply = Accepted<pb::FindTaskPreviewURLResponse>();
            reply.set_renderurl(s.previewUrl);
            reply.set_progressurl(s.previewUrl);
            return reply;
        });
    // Shared by CancelTask and StopTask, which differ only in the text of a refusal. It returns
    // false for an unknown task and for one whose status is already final. Pending timeline steps
    // are not removed; they still fire, and the status check in Render makes them leave the task
    // alone.
    auto cancel = [](State& s, const std::string& id) {
        auto found = s.tasks.find(id);
        if (found == s.tasks.end() || found->second.status() >= pb::SplitFailure)
            return false;
        found->second.set_status(pb::RenderFailure);
        found->second.set_cancelat(OstrickSeed::Now());
        found->second.set_tipmsg("任务已取消");
        s.Touch();
        return true;
    };
    OnCall<pb::CancelTaskRequest, pb::CancelTaskResponse>(bs, s, "CancelTask", [cancel](const auto& request, State& s) {
        return cancel(s, request.taskid()) ? Accepted<pb::CancelTaskResponse>()
                                           : Refused<pb::CancelTaskResponse>("任务不能取消");
    });
    OnCall<pb::StopTaskRequest, pb::StopTaskResponse>(bs, s, "StopTask", [cancel](const auto& request, State& s) {
        return cancel(s, request.taskid()) ? Accepted<pb::StopTaskResponse>()
                                           : Refused<pb::StopTaskResponse>("任务不能停止");
    });
    OnCall<pb::DeleteTaskRequest, pb::DeleteTaskResponse>(bs, s, "DeleteTask", [](const auto& request, State& s) {
        // erase ignores unknown ids. A task may be deleted in the middle of its render, since the
        // later steps look it up again and do nothing when it is gone.
        for (const auto& id : request.tasklist())
            s.tasks.erase(id);
        s.Touch();
        return Accepted<pb::DeleteTaskResponse>();
    });
    OnCall<pb::SendResultURLToMailRequest, pb::SendResultURLToMailResponse>(
        bs, s, "SendResultURLToMail", [](const auto& request, State&) {
            // An "@" anywhere is all that is asked of the address, and the accepted reply sends no
            // mail.
            if (request.emailnumber().find('@') == std::string::npos)
                return Refused<pb::SendResultURLToMailResponse>("邮箱格式不正确");
            return Accepted<pb::SendResultURLToMailResponse>();
        });
    OnCall<pb::GetResultPackageURLRequest, pb::GetResultPackageURLResponse>(
        bs, s, "GetResultPackageURL", [](const auto& request, State& s) {
            auto found = s.tasks.find(request.taskid());
            // The link is empty until the RenderSuccess step fills it in, so an unfinished task is
            // refused just like an unknown one.
            if (found == s.tasks.end() || found->second.resultpackageurl().empty())
                return Refused<pb::GetResultPackageURLResponse>("结果包不存在");
            auto reply = Accepted<pb::GetResultPackageURLResponse>();
            reply.set_url(found->second.resultpackageurl());
            return reply;
        });
    OnCall<pb::GetSourcePackageURLRequest, pb::GetSourcePackageURLResponse>(
        bs, s, "GetSourcePackageURL", [](const auto& request, State& s) {
            if (!s.tasks.contains(request.taskid()))
                return Refused<pb::GetSourcePackageURLResponse>("源文件不存在");
            auto reply = Accepted<pb::GetSourcePackageURLResponse>();
            // This is the same address as the task's result package; sources have no route of
            // their own.
            reply.set_url(s.resultUrlBase + request.taskid() + ".zip");
            return reply;
        });
    OnCall<pb::FindTaskCloneParamRequest, pb::FindTaskCloneParamResponse>(
        bs, s, "FindTaskCloneParam", [](const auto& request, State& s) {
            if (!s.tasks.contains(request.taskid()))
                return Refused<pb::FindTaskCloneParamResponse>("任务不存在");
            auto reply = Accepted<pb::FindTaskCloneParamResponse>();
            reply.set_apptype(pb::Max);
            reply.set_appversion("2020");
            for (const auto& type : OstrickSeed::NodeTypes())
                *reply.add_usablenodetype() = type;
            return reply;
        });
    OnCall<pb::UserCloneTaskRequest, pb::UserCloneTaskResponse>(
        bs, s, "UserCloneTask", [this](const auto& request, State& s) {
            auto found = s.tasks.find(request.taskid());
            if (found == s.tasks.end())
                return Refused<pb::UserCloneTaskResponse>("任务不存在");
            // A copy by value, so the resets below leave the original untouched. Fields that are
            // not reset, such as the scene name, carry over.
            pb::ClientTaskEntry copy = found->second;
            const std::string id = "OT" + std::to_string(s.nextTask++);
            copy.set_taskid(id);
            copy.set_status(pb::Scheduling);
            copy.set_createat(OstrickSeed::Now());
            // Has to be zero for Render to record a new start; otherwise the seconds used would
            // count from the start of the original.
            copy.set_startat(0);
            copy.set_completedat(0);
            copy.set_resultpackageurl("");
            copy.set_tipmsg("");
            // NodeTypeUnKnow in the request means no choice was made, and the clone keeps the node
            // type of its original.
            if (request.nodetype() != pb::NodeTypeUnKnow)
                copy.set_nodetype(request.nodetype());
            // The clone is stored before its script starts, because the steps find it by id and
            // skip an id that is missing.
            s.tasks[id] = copy;
            s.Touch();
            Render(id);
            return Accepted<pb::UserCloneTaskResponse>();
        });

    // The lucky draw.
    OnCall<pb::FindLuckySpinRemainingRequest, pb::FindLuckySpinRemainingResponse>(
        bs, s, "FindLuckySpinRemaining", [](const auto&, State& s) {
            auto reply = Accepted<pb::FindLuckySpinRemainingResponse>();
            reply.set_remaining(s.spins);
            return reply;
        });
    OnCall<pb::LuckySpinLotteryRequest, pb::LuckySpinLotteryResponse>(
        bs, s, "LuckySpinLottery", [](const auto&, State& s) {
            if (s.spins <= 0)
                return Refused<pb::LuckySpinLotteryResponse>("抽奖次数已用完");
            --s.spins;
            auto reply = Accepted<pb::LuckySpinLotteryResponse>();
            // Uses the count after the decrement, so codes differ from draw to draw: three spins
            // give 102, 101 and 100, and the next draw is refused.
            reply.set_ticketcode(100 + s.spins);
            reply.set_ticketdescription("9折渲染券");
            return reply;
        });
}

} // namespace Sandbox
