#pragma once
// Helpers of the Vendrel sandbox's call handlers.
#include <QCryptographicHash>

#include <functional>
#include <mutex>
#include <string>

#include "FakeGrpc/BasicReply.h"
#include "MotoFixture.h"
#include "Support/Seal.h"
#include "Vendrel/VendrelState.h"

namespace Sandbox::VendrelCalls {

using FakeGrpc::Accepted;
using FakeGrpc::Refused;
using Reply = FakeGrpc::Reply;

// A handler for a call that carries the session token: a wrong one is refused
// as an expired login, the rest runs under the state's lock.
template <class Req, class Resp>
void OnCall(FakeVendrel::Server& service, VendrelDemo::State& state, const std::string& method,
            std::function<Resp(const Req&, VendrelDemo::State&)> answer)
{
    service.SetHandler(method, [&state, answer](const FakeGrpc::CallRecord& call) {
        const Req request = call.As<Req>();
        std::lock_guard lock(state.mutex);
        if (state.token.empty() || request.token() != state.token)
            return Reply::Of(Refused<Resp>("登录已失效，请重新登录"));
        return Reply::Of(answer(request, state));
    });
}

inline std::string PasswordHash(const std::string& password)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(password + VendrelDemo::kSalt), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

inline pb::OSSEntry SealedEntry(const TestKit::MotoState& moto, const std::string& token)
{
    const std::string key = token.substr(0, 16);
    pb::OSSEntry entry;
    entry.set_ak(TestKit::SealAesEcb(moto.accessKey.toStdString(), key));
    entry.set_sk(TestKit::SealAesEcb(moto.secretKey.toStdString(), key));
    entry.set_endpoint(moto.endpoint.toStdString());
    entry.set_region(moto.region.toStdString());
    entry.set_use_virtual_addressing(false);
    return entry;
}

} // namespace Sandbox::VendrelCalls
