#pragma once
// The session's private data and its call helpers. `mutex` guards the stub,
// the token and everything sign-in brought; `sync` runs the sync loop.
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <grpc/support/time.h>
#include <grpcpp/client_context.h>

#include <Utils/Sync/PassLoop.h>
#include <Utils/TransportFailure.h>

#include "PalumoTiming.h"
#include "ServiceText.h"
#include "Session/Session.h"
#include "bs.grpc.pb.h"

using TaskInfoPtr = std::shared_ptr<pb::TaskInfo>;

struct Session::Data {
    mutable std::mutex mutex;
    std::shared_ptr<pb::bs::Stub> stub;
    std::string token;
    int userId = -1;
    QList<pb::OssAreaDesc> areaList;
    QMap<int, pb::OssConfig> ossConfigs;
    pb::UserRights userRights;
    QMap<std::string, TaskInfoPtr> nodes;
    // Changes with every sign-in and sign-out: what a call brings back for
    // an account that has ended meanwhile is not applied.
    std::uint64_t account = 0;
    // The calls in flight, cancelled when the module ends; after that
    // (`closed`) no call goes out any more.
    std::set<grpc::ClientContext*> calls;
    bool closed = false;
    // Cancelled with the calls: the HTTP requests' context.
    const Sync::Context::Type http = Sync::Context::New();

    // Sync loop. The module's teardown waits for it only until its deadline.
    Sync::PassLoop sync;
    // Failed sync rounds in a row, counted afresh for every session.
    std::atomic<int> syncFailures{0};
};

inline void MarkTransportFailure(pb::BasicResp* basic, const grpc::Status& status)
{
    basic->set_ok(false);
    basic->set_msg(kServiceRequestFailed + status.error_message());
}

template <class Req, class Resp>
grpc::Status Session::Invoke(grpc::Status (pb::bs::Stub::*method)(grpc::ClientContext*, const Req&, Resp*),
                             const Req& request, Resp* reply, std::chrono::milliseconds deadline,
                             grpc::ClientContext* context)
{
    grpc::ClientContext local;
    if (!context)
        context = &local;
    // A time span: the deadline counts from the start of the call.
    context->set_deadline(gpr_time_from_millis(deadline.count(), GPR_TIMESPAN));
    std::shared_ptr<pb::bs::Stub> stub;
    {
        std::lock_guard lock(data->mutex);
        if (data->closed)
            return grpc::Status(grpc::StatusCode::CANCELLED, "模块已退出");
        context->AddMetadata("token", data->token);
        stub = data->stub;
        // Cancelled by the module's teardown even before it has started.
        if (stub)
            data->calls.insert(context);
    }
    if (!stub)
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, "未连接服务器");
    const grpc::Status status = ((*stub).*method)(context, request, reply);
    {
        std::lock_guard lock(data->mutex);
        data->calls.erase(context);
    }
    return status;
}

template <class Req, class Resp>
Resp Session::Call(grpc::Status (pb::bs::Stub::*method)(grpc::ClientContext*, const Req&, Resp*), const Req& request,
                   std::chrono::milliseconds deadline, grpc::ClientContext* context)
{
    Resp reply;
    const grpc::Status status = Invoke(method, request, &reply, deadline, context);
    if (!status.ok()) {
        reply = Resp();
        MarkTransportFailure(reply.mutable_basic(), status);
    }
    return reply;
}
