// Session: construction, connection, and the read-only state.
#include "Session/Session.h"

#include <algorithm>

#include <QHostAddress>
#include <QHostInfo>

#include <glog/logging.h>
#include <grpcpp/support/channel_arguments.h>
#include <Utils/ServiceChannel.h>

#include "Controller.h"
#include "ServiceSettings.h"
#include "Session/SessionData.h"

Session* Session::Instance()
{
    // Never destroyed: the module's teardown joins the sync thread, which
    // must find the session still there.
    static Session* instance = new Session();
    return instance;
}

// The controller serves as the connection's context object because Session is not a QObject. Each
// logout stops the asset sync behind the wait box.
Session::Session()
    : data(new Data())
{
    Controller* controller = Controller::Instance();
    QObject::connect(controller, &Controller::SglLogout, controller,
                     [this]() { Controller::Instance()->ShowWait([this]() { StopSyncAsset(); }); });
}

std::chrono::milliseconds Session::CallDeadline() const
{
    return PalumoTiming::Get().callDeadline;
}

// Resolves the host, publishes a stub for the first address found, then waits for the channel to
// become ready. The stub is in place before the wait, so a wait that fails still leaves later
// calls a channel to try. Blocks on the name lookup and on the wait.
void Session::Connect()
{
    const QString host = ServiceSettings::ServiceHost();
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.addresses().isEmpty()) {
        // No target at all: the next call fails as the transport would.
        LOG(ERROR) << "Palumo BS连接失败 " << host.toStdString();
        // Taken only after the lookup, so a slow name server does not hold up the getters that
        // share this mutex.
        std::lock_guard lock(data->mutex);
        data->stub.reset();
        return;
    }
    const QHostAddress address = info.addresses().first();
    // IPv6 addresses need brackets to keep their colons apart from the port's: "::1" with port
    // 10010 becomes "[::1]:10010".
    const QString addressText =
        address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + address.toString() + "]" : address.toString();
    const std::string target = QString("%1:%2").arg(addressText).arg(ServiceSettings::ServicePort()).toStdString();

    grpc::ChannelArguments arguments;
    const bool tls = ServiceSettings::UseTls();
    if (tls) {
        // Connected by address, but the certificate must name the host.
        arguments.SetSslTargetNameOverride(host.toStdString());
    }
    const auto channel = ServiceChannel::Create(target, tls, arguments);
    {
        // The stub keeps the channel; replacing it releases the old one.
        std::shared_ptr<pb::bs::Stub> stub = pb::bs::NewStub(channel);
        // Calls in flight hold their own shared pointer to the stub, so replacing it here does not
        // destroy one in use.
        std::lock_guard lock(data->mutex);
        data->stub = std::move(stub);
    }
    const auto window = PalumoTiming::Get().connectWindow;
    // Passing true asks an idle channel to start connecting; without it the state could stay idle.
    grpc_connectivity_state state = channel->GetState(true);
    while (state != GRPC_CHANNEL_READY) {
        // Waited for in short slices, so that the module's end is seen soon.
        const auto until = std::chrono::system_clock::now() + window;
        bool changed = false;
        // Each state change begins a new window, so the total wait can exceed one window. With the
        // default 3000 ms, a state that does not change ends the attempt after about 3 seconds,
        // checked in slices of at most 100 ms. Closed() ends it sooner.
        while (!changed && !Closed() && std::chrono::system_clock::now() < until)
            changed = channel->WaitForStateChange(
                state, std::min(until, std::chrono::system_clock::now() + std::chrono::milliseconds(100)));
        if (!changed) {
            LOG(ERROR) << "Palumo BS连接失败 " << target;
            return;
        }
        state = channel->GetState(true);
    }
}

Sync::Context::Type Session::HttpContext() const
{
    return data->http;
}

// Takes the mutex itself, which is not recursive, so it must not be called with the mutex held.
bool Session::Closed() const
{
    std::lock_guard lock(data->mutex);
    return data->closed;
}

QString Session::GetRegionTitle(int ossArea) const
{
    std::lock_guard lock(data->mutex);
    for (const auto& area : data->areaList) {
        if (area.ossarea() == ossArea)
            return ServiceText(area.title());
    }
    // An unknown region shows its number, so the card's label is not left blank.
    return QString::number(ossArea);
}

QList<pb::OssAreaDesc> Session::GetAreaList() const
{
    std::lock_guard lock(data->mutex);
    return data->areaList;
}

pb::OssConfig Session::GetOssConfig(int ossArea) const
{
    std::lock_guard lock(data->mutex);
    // A region without a configuration yields a default-constructed one rather than an error.
    return data->ossConfigs.value(ossArea);
}

int Session::GetUserId() const
{
    // The value is -1 until one has been stored.
    std::lock_guard lock(data->mutex);
    return data->userId;
}

pb::UserRights Session::GetUserRights() const
{
    std::lock_guard lock(data->mutex);
    return data->userRights;
}

void Session::SetUserRights(const pb::UserRights& rights)
{
    std::lock_guard lock(data->mutex);
    data->userRights = rights;
}

bool Session::SetUserRightsOf(std::uint64_t account, const pb::UserRights& rights)
{
    std::lock_guard lock(data->mutex);
    // Comparison and write share one lock, so the account cannot end between them. If a call began
    // under account 4 and the counter is now 5, its rights are dropped and the caller gets false.
    if (data->account != account)
        return false;
    data->userRights = rights;
    return true;
}

std::uint64_t Session::Account() const
{
    std::lock_guard lock(data->mutex);
    return data->account;
}
