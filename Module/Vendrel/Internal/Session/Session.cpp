// Session: construction, connection with the fallback endpoint, and login.
#include "Session/Session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <glog/logging.h>
#include <grpc/support/time.h>
#include <grpcpp/channel.h>
#include <Utils/ServiceChannel.h>

#include <Utils/Http.h>
#include <Utils/MachineId.h>
#include <Utils/TransportFailure.h>

#include "Common/ModuleLife.h"
#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"
#include "Session/PasswordHash.h"
#include "Session/ServiceSettings.h"
#include "Session/SessionData.h"

namespace {

std::string NewAssetKey()
{
    // Braces form, lower-case digits: "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
    return QUuid::createUuid().toString(QUuid::WithBraces).toLower().toStdString();
}

} // namespace

Session* Session::Instance()
{
    // Never destroyed: the sync thread may outlive the static destructors.
    static Session* instance = new Session();
    return instance;
}

Session::Session()
    : data(new Data())
{
    // Passing `controller` as the context object makes both handlers run on its thread. The
    // sign-out handler hands StopSyncAsset to ShowWait because, called without a limit, it waits
    // until the sync loop has ended.
    Controller* controller = Controller::Instance();
    QObject::connect(controller, &Controller::SglTaskOrderByChanged, controller, [this]() { NotifyTaskChanged(); });
    QObject::connect(controller, &Controller::SglLogout, controller,
                     [this]() { Controller::Instance()->ShowWait([this]() { StopSyncAsset(); }); });
}

std::shared_ptr<bs::BS::Stub> Session::StubSnapshot() const
{
    // The copied shared_ptr keeps the stub alive for a call in flight even when ConnectTo replaces
    // it meanwhile. The lock covers the copy only, so a blocking call never holds it.
    std::lock_guard lock(data->mutex);
    return data->stub;
}

std::string Session::TokenSnapshot() const
{
    std::lock_guard lock(data->mutex);
    return data->token;
}

void Session::SetDeadline(grpc::ClientContext* context, std::chrono::milliseconds deadline)
{
    // A time span: the call's deadline counts from the moment it starts.
    context->set_deadline(gpr_time_from_millis(deadline.count(), GPR_TIMESPAN));
}

void Session::MarkTransportFailure(pb::BasicResp* basic, const grpc::Status& status)
{
    // Callers can then test basic.ok alone, for a refusal by the service and for a call that never
    // got through.
    basic->set_ok(false);
    basic->set_msg(kServiceRequestFailed + status.error_message());
}

grpc::Status Session::NotConnected()
{
    // A local status for a null stub, so that this case takes the same failure path as a real
    // transport error.
    return grpc::Status(grpc::StatusCode::UNAVAILABLE, "未连接服务器");
}

bool Session::ConnectTo(const std::string& target)
{
    const VendrelTiming timing = VendrelTiming::Get();
    const auto channel = ServiceChannel::Create(target, ServiceSettings::UseTls());
    {
        // The stub keeps the channel; replacing it releases the old one.
        std::shared_ptr<bs::BS::Stub> stub = bs::BS::NewStub(channel);
        std::lock_guard lock(data->mutex);
        // The stub is published before the channel is ready and stays when this method returns
        // false, so later calls still have a channel to try.
        data->stub = std::move(stub);
    }
    const auto limit = std::chrono::system_clock::now() + timing.connectLimit;
    // Passing true asks an idle channel to start connecting; without it the channel could stay
    // idle and the loop would wait for nothing.
    grpc_connectivity_state state = channel->GetState(true);
    while (state != GRPC_CHANNEL_READY) {
        const auto now = std::chrono::system_clock::now();
        if (now >= limit)
            return false;
        // Each state gets one window, and all of them together get `limit`. With a window of 3 s
        // and a limit of 10 s, for example, a channel stuck in one state fails after 3 s, while
        // one that keeps changing may go on to 10 s; a wait begun at 8 s is cut to end at 10 s.
        const auto window = std::min<std::chrono::system_clock::time_point>(now + timing.connectWindow, limit);
        if (!WaitForChange(*channel, state, window))
            return false;
        state = channel->GetState(true);
    }
    return true;
}

bool Session::WaitForChange(grpc::Channel& channel, grpc_connectivity_state state,
                            std::chrono::system_clock::time_point until)
{
    // Nothing wakes the wait: it is cut into short slices, so that the
    // module's end ends it too.
    const auto slice = VendrelTiming::Get().teardownPoll;
    for (;;) {
        // Checked before each slice, so the module's end is noticed after one slice at the latest.
        if (ModuleLife::Ended())
            return false;
        const auto now = std::chrono::system_clock::now();
        if (now >= until)
            return false;
        // True says only that the state is no longer `state`, not that the channel is ready;
        // ConnectTo reads the new state itself. A change that came before this call returns at
        // once, so none is missed between the two.
        if (channel.WaitForStateChange(state, std::min<std::chrono::system_clock::time_point>(now + slice, until)))
            return true;
    }
}

void Session::Connect()
{
    const std::string target = ServiceSettings::DefaultTarget();
    // Connect reports no result. Whatever happens below, the stub of the last endpoint tried
    // remains, and the login call that follows shows whether it works.
    if (ConnectTo(target))
        return;
    LOG(ERROR) << "BS连接失败 " << target;

    const QString url = ServiceSettings::FallbackConfigUrl();
    const auto body =
        Http::ReadUrl(ModuleLife::Context(), url, Http::Headers(), VendrelTiming::Get().configFetchSeconds);
    if (!body) {
        LOG(ERROR) << "读取url失败 " << url.toStdString() << " " << body.error().toStdString();
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(*body);
    // A body that is not JSON, is not an object or has no "bs" ends up as an empty string here, so
    // the one test below covers them all.
    const std::string fallback = document.object().value("bs").toVariant().toString().toStdString();
    if (fallback.empty()) {
        // Nothing to try: the channel to the default endpoint stays.
        LOG(ERROR) << "BS备用地址为空 " << url.toStdString();
        return;
    }
    if (!ConnectTo(fallback))
        LOG(ERROR) << "BS连接失败 " << fallback;
}

bs::LoginResp Session::Login(const bs::LoginReq& request)
{
    Connect();

    // Works on a copy: the caller's request keeps the password as typed, and only the copy carries
    // the hash.
    bs::LoginReq login = request;
    login.set_pass(PasswordHash(QString::fromUtf8(request.pass().data(), static_cast<int>(request.pass().size())),
                                ServiceSettings::PasswordSalt(), ServiceSettings::PasswordCodePage())
                       .toStdString());
    login.set_client_guid(Utils::GetClientGuid().toStdString());
    login.set_client_version(Session::kClientVersion);
    login.set_mac_address(Utils::GetMacAddr().toStdString());

    bs::LoginResp reply;
    grpc::ClientContext context;
    SetDeadline(&context, VendrelTiming::Get().loginDeadline);
    // Declared after `context`, so it is destroyed first: the cancel handler is removed before the
    // context it points to goes away.
    const CallCancel cancel(&context);
    const auto stub = StubSnapshot();
    const grpc::Status status = stub ? stub->Login(&context, login, &reply) : NotConnected();
    if (!status.ok()) {
        LOG(WARNING) << "Session::Login error_code:" << status.error_code()
                     << " error_message:" << status.error_message();
        MarkTransportFailure(reply.mutable_basic(), status);
        return reply;
    }
    if (!reply.basic().ok()) {
        LOG(ERROR) << "Session::Login service_reply:" << reply.basic().msg();
        return reply;
    }

    // Reached only on success; a failed login leaves the earlier token, keys and task map as they
    // were. Everything changes under one lock, so no reader sees the new token beside the old
    // account's tasks or customer record.
    std::lock_guard lock(data->mutex);
    data->token = reply.token();
    data->basicAssetKey = NewAssetKey();
    data->taskAssetKey = NewAssetKey();
    data->taskMap.clear();
    data->user.reset();
    LOG(INFO) << "Session::Login succeed";
    return reply;
}
