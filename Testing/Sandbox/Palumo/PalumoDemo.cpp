// The Palumo sandbox service: sign-in with storage keys sealed under the
// token, the asset sync's node changes, node and image actions that finish on
// the timeline, offers, applications and the storage reports.
#include "Palumo/PalumoDemo.h"

#include <QUuid>

#include <algorithm>

#include "Core/NotInSandbox.h"
#include "Palumo/PalumoState.h"
#include "FakeGrpc/BasicReply.h"
#include "Support/Seal.h"

namespace Sandbox {

using FakeGrpc::Accepted;
using FakeGrpc::Refused;

namespace {

using Reply = FakeGrpc::Reply;

// A handler for a signed-in call: the "token" metadata must be this
// session's, as the service's UNAUTHENTICATED status says otherwise.
template <class Req, class Resp>
void OnCall(FakePalumo::Server& service, PalumoDemo::State& state, const std::string& method,
            std::function<Resp(const Req&, PalumoDemo::State&)> answer)
{
    // The handler keeps a copy of answer but only a reference to state, so the State must outlive
    // the service. The lock spans the token check and the whole answer, which lets an answer read
    // and change several fields as one step. An answer must not lock the mutex again, as
    // std::mutex is not recursive.
    service.SetHandler(method, [&state, answer](const FakeGrpc::CallRecord& call) {
        std::lock_guard lock(state.mutex);
        // The token is empty before the first sign-in and after a sign-out. Without the empty
        // test, a call whose metadata reads as an empty string would then count as signed in.
        if (state.token.empty() || call.Metadata("token") != state.token)
            return Reply::Error(grpc::StatusCode::UNAUTHENTICATED, "登录已失效，请重新登录");
        return Reply::Of(answer(call.As<Req>(), state));
    });
}

// The key prefix of one area in the shared bucket: area 3 gives "r3/u7/". Start uploads under it
// and SignIn hands the same string to the client, so both must go through this function for the
// seeded files to be found.
std::string Prefix(int area)
{
    return "r" + std::to_string(area) + "/u7/";
}

} // namespace

PalumoDemo::PalumoDemo()
    : service(std::make_unique<FakePalumo::Server>())
    , state(std::make_unique<State>())
{
}

PalumoDemo::~PalumoDemo()
{
    // The handlers refer to the State, so the service has to go first. Left to the default,
    // members are destroyed in reverse order of declaration and the State would go before the
    // service.
    service.reset();
}

// Prepares the object store first and returns its first error, before any handler is installed or
// setting written. The State is filled next, then the handlers go in, and the boot of PN1003 is
// scheduled last because it needs the seeded node.
std::expected<void, QString> PalumoDemo::Start(Context& context)
{
    // The SignIn handler, CreateImage and Later read this pointer after Start has returned, so the
    // Context must live as long as they can run.
    this->context = &context;
    if (auto bucket = TestKit::CreateBucket(context.moto, kBucket); !bucket)
        return std::unexpected(bucket.error());
    // The files go under the TENCENT_SHANGHAI prefix alone; nothing is uploaded here for the other
    // area.
    for (const auto& [key, content] : PalumoSeed::NetDiskFiles()) {
        const auto put =
            TestKit::PutObject(context.moto, kBucket, QString::fromStdString(Prefix(pb::TENCENT_SHANGHAI) + key),
                               QByteArray::fromStdString(content));
        if (!put)
            return std::unexpected(put.error());
    }
    // The picture is SVG text held inline, so no image file is needed. The Content-Type header,
    // not the ending of the path, tells the client the format.
    context.web->Route("GET", "/palumo/avatar.png",
                       TestKit::HttpReply{200,
                                          {{"Content-Type", "image/svg+xml"}},
                                          "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
                                          "<circle cx='32' cy='32' r='30' fill='#3A8EE6'/></svg>"});
    // Fill takes no lock. It can do without one here because no handler that reads the State has
    // been installed yet.
    PalumoSeed::Fill(*state, context.web->Url("/palumo/avatar.png"));
    InstallHandlers();

    context.settings.Set("Palumo", "ServiceHost", "127.0.0.1");
    context.settings.Set("Palumo", "ServicePort", QString::number(service->Port()));
    context.settings.Set("Palumo", "WebApiBase", context.web->Url("/palumo-web"));
    for (const char* key : {"WebSite", "CustomerServiceUrl"})
        context.settings.Set("Palumo", key, NotInSandbox(*context.web, QString("palumo/") + key));
    context.accounts << QString("%1 / %2").arg(kMobile, kPassword);
    // The node being created boots on its own.
    Later("PN1003", pb::TaskStatusRunning, 4);
    return {};
}

// Only schedules the change; the step locks the mutex itself when it runs. Handlers call this with
// the mutex already held, so a step must never run inside the call to Run, or it would wait for
// its own thread's lock.
void PalumoDemo::Later(const std::string& taskId, int status, int steps)
{
    context->timeline->Run({{steps, [this, taskId, status]() {
                                 std::lock_guard lock(state->mutex);
                                 auto found = state->nodes.find(taskId);
                                 // The node may be gone by the time the step runs. If a reboot (3
                                 // steps) and a delete (2 steps) are asked for together, the
                                 // delete comes first and the reboot's step ends here.
                                 if (found == state->nodes.end())
                                     return;
                                 pb::TaskInfo node = found->second;
                                 node.set_status(static_cast<pb::TaskStatus>(status));
                                 if (status == pb::TaskStatusRunning) {
                                     node.set_publicip("127.0.0.2" + std::to_string(state->nextNode % 10));
                                     node.set_password("Demo-Pass-1");
                                     node.set_starttime(PalumoSeed::Now());
                                 }
                                 if (status == pb::TaskStatusFinished) {
                                     node.set_endtime(PalumoSeed::Now());
                                     // The id moves from nodes and changed to removed, so the next
                                     // ClientAsset reports a deletion and no update for it. The
                                     // return matters too, since Change below would record the
                                     // node again.
                                     state->nodes.erase(taskId);
                                     state->changed.erase(taskId);
                                     state->removed.insert(taskId);
                                     return;
                                 }
                                 state->Change(node);
                             }}});
}

// SignIn is registered directly, as there is no token to check yet, and takes the lock itself. The
// other handlers go through OnCall, so their answers run for a signed-in caller with the mutex
// held and must not lock it.
void PalumoDemo::InstallHandlers()
{
    State& s = *state;
    FakePalumo::Server& bs = *service;

    bs.SetHandler("SignIn", [this, &s](const FakeGrpc::CallRecord& call) {
        const auto request = call.As<pb::SignInReq>();
        std::lock_guard lock(s.mutex);
        // A wrong login is a normal reply that carries a refusal, not a gRPC error. It returns
        // before the token is replaced, so a session already open goes on.
        if (request.mobile() != kMobile || request.password() != kPassword)
            return Reply::Of(Refused<pb::SignInResp>("手机号或密码错误"));
        // Its first 16 bytes seal the storage keys of this session.
        s.token = "sandbox-palumo-t" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
        // The reply below carries the complete node list, so changes still waiting for ClientAsset
        // are dropped; keeping them would send them twice. The new token also ends the previous
        // session, whose calls no longer match.
        s.changed.clear();
        s.removed.clear();
        auto reply = Accepted<pb::SignInResp>();
        reply.set_token(s.token);
        for (const auto& area : PalumoSeed::Areas()) {
            *reply.add_arealist() = area;
            pb::OssConfig config;
            // The key is the first 16 characters of the token, the AES-128 key length. The token
            // is 48 characters long, a 16-character prefix and 32 hex digits from the UUID, so the
            // slice is never short. The client has to take the same slice to open the keys.
            config.set_ak(TestKit::SealAesEcb(context->moto.accessKey.toStdString(), s.token.substr(0, 16)));
            config.set_sk(TestKit::SealAesEcb(context->moto.secretKey.toStdString(), s.token.substr(0, 16)));
            config.set_endpoint(context->moto.endpoint.toStdString());
            config.set_region(context->moto.region.toStdString());
            config.set_bucket(kBucket);
            // The object store is spoken to without TLS. Path style puts the bucket name in the
            // URL path, so no host name per bucket has to resolve.
            config.set_disablessl(true);
            config.set_s3forcepathstyle(true);
            // All areas share one bucket and differ only by this prefix.
            config.set_uploadprefix(Prefix(area.ossarea()));
            (*reply.mutable_ossconfig())[area.ossarea()] = config;
        }
        // Unlike ClientAsset, which sends differences, this is a full snapshot: the user marked as
        // dirty and every node as an addition, so a new client starts from a complete picture.
        auto* asset = reply.mutable_clientasset();
        asset->mutable_userasset()->set_isdirty(true);
        *asset->mutable_userasset()->mutable_userinfo() = s.user;
        for (const auto& [id, node] : s.nodes)
            *asset->mutable_taskasset()->add_append() = node;
        *reply.mutable_userrights() = s.rights;
        return Reply::Of(reply);
    });
    OnCall<pb::SignOutReq, pb::SignOutResp>(bs, s, "SignOut", [](const auto&, State& s) {
        // With the token empty, each call made through OnCall gets UNAUTHENTICATED until the next
        // SignIn. Steps already on the timeline still run.
        s.token.clear();
        return Accepted<pb::SignOutResp>();
    });
    OnCall<pb::RefreshUserReq, pb::RefreshUserResp>(bs, s, "RefreshUser", [](const auto&, State& s) {
        // The reply itself holds no user data. The flag makes the next ClientAsset include the
        // user, which is where the client picks it up.
        s.userDirty = true;
        return Accepted<pb::RefreshUserResp>();
    });
    OnCall<pb::OssAreaReq, pb::OssAreaResp>(bs, s, "OssArea", [](const auto&, State&) {
        auto reply = Accepted<pb::OssAreaResp>();
        for (const auto& area : PalumoSeed::Areas())
            *reply.add_arealist() = area;
        return reply;
    });
    // Reports what changed since the previous call and then forgets it, so each change is handed
    // out once. When PN1003 finishes booting, the next call lists it as an addition and the call
    // after that does not. A client that misses a reply gets the full list again only by signing
    // in.
    OnCall<pb::ClientAssetReq, pb::ClientAssetResp>(bs, s, "ClientAsset", [](const auto&, State& s) {
        auto reply = Accepted<pb::ClientAssetResp>();
        auto* asset = reply.mutable_clientasset();
        if (s.userDirty) {
            asset->mutable_userasset()->set_isdirty(true);
            *asset->mutable_userasset()->mutable_userinfo() = s.user;
            s.userDirty = false;
        }
        for (const auto& id : s.changed) {
            // Only ids are queued, and the node is read now. Several changes between two calls
            // therefore arrive as one entry with the latest values.
            if (const auto found = s.nodes.find(id); found != s.nodes.end())
                *asset->mutable_taskasset()->add_append() = found->second;
        }
        for (const auto& id : s.removed) {
            // A deletion is told by its id alone; the node's other data is already gone from the
            // State.
            pb::TaskInfo gone;
            gone.set_taskid(id);
            *asset->mutable_taskasset()->add_delete_() = gone;
        }
        s.changed.clear();
        s.removed.clear();
        return reply;
    });

    // Offers and node actions.
    OnCall<pb::NodeTypeReq, pb::NodeTypeResp>(bs, s, "NodeType", [](const auto&, State& s) {
        auto reply = Accepted<pb::NodeTypeResp>();
        // HARDWARE_TYPE_UNKNOWN means no filter to Offers, so this lists every offer. ListNodes
        // passes the requested type instead and can return fewer.
        for (const auto& offer : PalumoSeed::Offers(pb::HARDWARE_TYPE_UNKNOWN))
            *reply.add_nodetypedesc() = offer;
        for (const auto& disk : PalumoSeed::Disks())
            *reply.add_systemdisksizedesc() = disk;
        for (const auto& image : s.images) {
            auto* desc = reply.add_imagedesc();
            desc->set_title(image.title());
            desc->set_imageid(image.imageid());
            desc->set_imagesize(image.imagesize());
            desc->set_price(image.price());
        }
        return reply;
    });
    OnCall<pb::ListNodesReq, pb::ListNodesResp>(bs, s, "ListNodes", [](const auto& request, State&) {
        auto reply = Accepted<pb::ListNodesResp>();
        for (const auto& offer : PalumoSeed::Offers(request.hardwaretype()))
            *reply.add_nodetype() = offer;
        for (const auto& disk : PalumoSeed::Disks())
            *reply.add_systemdisksize() = disk;
        return reply;
    });
    // Shared by CreateNode and RunNode, whose handlers keep their own copy of this lambda. It runs
    // under the lock OnCall took. A count outside 1 to 10 returns false before anything is
    // created; with nextNode at 3001, a count of 2 makes PN3001 and PN3002.
    auto create = [this](State& s, pb::OssArea area, const std::string& title, pb::NodeType type, int count) {
        if (count < 1 || count > 10)
            return false;
        const auto offers = PalumoSeed::Offers(pb::HARDWARE_TYPE_UNKNOWN);
        // A type without an offer is not refused. GPU_ALIYUN_ECS_GN6T_4XLARGE, for one, is not
        // among the offers, so such a node is created under the general title "云电脑".
        const auto offer =
            std::find_if(offers.begin(), offers.end(), [&](const auto& o) { return o.nodetype() == type; });
        for (int i = 0; i < count; ++i) {
            pb::TaskInfo node;
            node.set_taskid("PN" + std::to_string(s.nextNode++));
            node.set_title(title.empty() ? "新云电脑" : title);
            node.set_nodetype(type);
            node.set_nodetypetitle(offer != offers.end() ? offer->title() : "云电脑");
            node.set_status(pb::TaskStatusCreating);
            node.set_ossarea(area);
            node.set_createtime(PalumoSeed::Now());
            // The node is recorded before its boot is scheduled, because the step in Later looks
            // it up by id and does nothing when it is absent.
            s.Change(node);
            Later(node.taskid(), pb::TaskStatusRunning, 3);
        }
        return true;
    };
    OnCall<pb::CreateNodeReq, pb::CreateNodeResp>(bs, s, "CreateNode", [create](const auto& request, State& s) {
        const auto& config = request.nodeconfig();
        // An unset protobuf count reads as 0 and is raised to 1, as is a negative one. Only a
        // count above 10 can therefore lead to the refusal.
        if (!create(s, config.ossarea(), config.title(), config.nodetype(), std::max(1, config.count())))
            return Refused<pb::CreateNodeResp>("创建数量超出范围");
        return Accepted<pb::CreateNodeResp>();
    });
    OnCall<pb::RunNodeReq, pb::RunNodeResp>(bs, s, "RunNode", [create](const auto& request, State& s) {
        // The same rules as CreateNode, but the fields sit on the request itself instead of in a
        // nodeconfig.
        if (!create(s, request.ossarea(), request.title(), request.nodetype(), std::max(1, request.count())))
            return Refused<pb::RunNodeResp>("创建数量超出范围");
        return Accepted<pb::RunNodeResp>();
    });
    OnCall<pb::DeleteNodeReq, pb::DeleteNodeResp>(bs, s, "DeleteNode", [this](const auto& request, State& s) {
        if (!s.nodes.contains(request.taskid()))
            return Refused<pb::DeleteNodeResp>("机器不存在");
        // The node stays listed with its old status until the step runs. A second delete in that
        // time is accepted as well, and its step then finds nothing to do.
        Later(request.taskid(), pb::TaskStatusFinished, 2);
        return Accepted<pb::DeleteNodeResp>();
    });
    OnCall<pb::RebootNodeReq, pb::RebootNodeResp>(bs, s, "RebootNode", [this](const auto& request, State& s) {
        for (const auto& id : request.taskids()) {
            auto found = s.nodes.find(id);
            // An unknown id is skipped and the rest are still rebooted, so the call is accepted
            // even if no id matches.
            if (found == s.nodes.end())
                continue;
            pb::TaskInfo node = found->second;
            // The node's current status is not checked, so a failed node can be rebooted too. When
            // the boot step runs it gets a fresh address, password and start time.
            node.set_status(pb::TaskStatusCreating);
            s.Change(node);
            Later(id, pb::TaskStatusRunning, 3);
        }
        return Accepted<pb::RebootNodeResp>();
    });

    // Images.
    OnCall<pb::ListImageReq, pb::ListImageResp>(bs, s, "ListImage", [](const auto& request, State& s) {
        auto reply = Accepted<pb::ListImageResp>();
        // Any type other than IMAGETYPE_SYSTEM selects the user's own images, including those that
        // are not yet usable.
        const auto images = request.imagetype() == pb::IMAGETYPE_SYSTEM ? PalumoSeed::SystemImages() : s.images;
        for (const auto& image : images)
            *reply.add_imageinfo() = image;
        return reply;
    });
    OnCall<pb::CreateImageReq, pb::CreateImageResp>(bs, s, "CreateImage", [this](const auto& request, State& s) {
        if (!s.nodes.contains(request.taskid()))
            return Refused<pb::CreateImageResp>("机器不存在");
        if (!s.rights.cloudimageenabled())
            return Refused<pb::CreateImageResp>("未开通镜像服务");
        pb::ImageInfo image;
        image.set_title(request.title().empty() ? "新镜像" : request.title());
        // The counter only goes up here, so the id of a deleted image is not given out again.
        image.set_imageid("img-user-" + std::to_string(s.nextImage++));
        image.set_createtime(PalumoSeed::Now());
        image.set_imagesize(100);
        image.set_price(0.5f);
        // 86400 * 30 is 2592000 seconds, thirty days from now.
        image.set_expiretime(PalumoSeed::Now() + 86400 * 30);
        image.set_ownername(s.user.nickname());
        s.images.push_back(image);
        // The step keeps the id, not a pointer or index, because the vector can grow or shrink
        // before it runs. The image stays unusable until then, and if it was deleted meanwhile the
        // loop matches nothing.
        const std::string id = image.imageid();
        context->timeline->Run({{3, [this, id]() {
                                     std::lock_guard lock(state->mutex);
                                     for (auto& made : state->images)
                                         if (made.imageid() == id)
                                             made.set_useable(true);
                                 }}});
        return Accepted<pb::CreateImageResp>();
    });
    OnCall<pb::DeleteImageReq, pb::DeleteImageResp>(bs, s, "DeleteImage", [](const auto& request, State& s) {
        // Deleting an unknown id removes nothing and is still accepted, so repeating the call does
        // no harm.
        std::erase_if(s.images, [&](const auto& image) { return image.imageid() == request.imageid(); });
        return Accepted<pb::DeleteImageResp>();
    });

    // Rights and storage reports.
    OnCall<pb::CloudImageEnableReq, pb::CloudImageEnableResp>(bs, s, "CloudImageEnable", [](const auto&, State& s) {
        // CreateImage refuses to work while this flag is off.
        s.rights.set_cloudimageenabled(true);
        auto reply = Accepted<pb::CloudImageEnableResp>();
        *reply.mutable_userrights() = s.rights;
        return reply;
    });
    OnCall<pb::AddClientDownloadSizeReq, pb::AddClientDownloadSizeResp>(
        bs, s, "AddClientDownloadSize", [](const auto& request, State& s) {
            // The size is added to a running total, and a negative one counts as 0 so that the
            // total cannot fall. The explicit 64-bit type lets std::max take both arguments.
            s.rights.set_clientdownloadsize(s.rights.clientdownloadsize() + std::max<std::int64_t>(0, request.size()));
            auto reply = Accepted<pb::AddClientDownloadSizeResp>();
            *reply.mutable_userrights() = s.rights;
            return reply;
        });
    OnCall<pb::UpdateUserRightsOssReq, pb::UpdateUserRightsOssResp>(
        bs, s, "UpdateUserRightsOss", [](const auto& request, State& s) {
            // The map's operator creates the entry for an area that has none yet, so an unknown
            // area is added instead of refused.
            auto& oss = (*s.rights.mutable_userrightsoss())[request.ossarea()];
            // The reported size replaces the old one, whereas AddClientDownloadSize adds up.
            oss.set_storagesize(std::max<std::int64_t>(0, request.storagesize()));
            // A newly created entry has a quota of 0 and gets 20 GiB, the same as the seeded
            // areas; an existing quota is kept.
            if (oss.storagesizequota() == 0)
                oss.set_storagesizequota(20LL << 30);
            auto reply = Accepted<pb::UpdateUserRightsOssResp>();
            *reply.mutable_userrights() = s.rights;
            return reply;
        });
    OnCall<pb::ListAppsReq, pb::ListAppsResp>(bs, s, "ListApps", [](const auto& request, State&) {
        auto reply = Accepted<pb::ListAppsResp>();
        std::vector<pb::AppInfo> apps;
        for (const auto& app : PalumoSeed::Apps()) {
            // The match is a case-sensitive search within the title: "Max" finds "3ds Max 2022"
            // but "max" does not. An empty title lets every application through.
            if (request.title().empty() || app.title().find(request.title()) != std::string::npos)
                apps.push_back(app);
        }
        // Unset or negative paging values fall back to 20 entries and page 1.
        const int size = request.pagesize() > 0 ? request.pagesize() : 20;
        const int page = std::max(1, request.page());
        reply.set_page(page);
        reply.set_pagesize(size);
        // Counted after the title filter but before paging, so the client can work out the number
        // of pages.
        reply.set_total(static_cast<std::int64_t>(apps.size()));
        // In 64 bits: a page number from the request times its size does not fit
        // an int; a page past the list is empty.
        const std::int64_t first = (static_cast<std::int64_t>(page) - 1) * size;
        // With three matches and a page size of 2, page 2 starts at index 2 and returns one entry;
        // page 3 starts at 4 and returns none.
        for (std::int64_t i = first; i < std::ssize(apps) && i < first + size; ++i)
            *reply.add_appinfo() = apps[static_cast<std::size_t>(i)];
        return reply;
    });
}

} // namespace Sandbox
