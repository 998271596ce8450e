#pragma once
// The two call frames of the session (one gRPC call on the stub, one HTTP POST
// of the request's JSON form), one attempt over either, and the four retry
// policies. Used by the session's sources only.
#include <chrono>
#include <functional>

#include <QString>

#include <glog/logging.h>
#include <grpc/support/time.h>
#include <grpcpp/client_context.h>

#include "Common/teardown.h"
#include "Session/sessionRe.h"

namespace sessionRe {

// What an operation logs and says on failure.
struct Labels {
    QString operation;              // in the network failure text
    const char* grpcInfo = nullptr; // info line before a gRPC attempt
    const char* httpInfo = nullptr; // info line before an HTTP attempt
    const char* grpcErrorPrefix = nullptr;
    const char* httpErrorPrefix = nullptr; // null: an HTTP failure is not logged
    QString httpFailureText{};             // set: the HTTP failure text, no detail
    QString httpOperation{};               // set: the HTTP failure text's own name
};

// One method of BS: the stub's call, the HTTP path and the gRPC deadline.
template <class Req, class Resp>
struct Rpc {
    grpc::Status (pb::BS::Stub::*call)(grpc::ClientContext*, const Req&, Resp*);
    const char* httpPath;
    bool shortDeadline = false;
};

// An exchange reached the service (its reply is in the response) or not.
struct Exchange {
    bool delivered = false;
    QString detail; // the status message or the reply's error string
    int code = 0;   // the gRPC status code
};

// The detail of an attempt made before any connection: nothing is sent.
QString notConnectedText();
std::chrono::milliseconds grpcDeadline(bool shortDeadline);
// POST of the request's JSON form to `url`; the body, cut at its first NUL,
// is read into `response` (left empty when it does not parse).
Exchange httpExchange(const QString& url, const google::protobuf::MessageLite& request,
                      google::protobuf::MessageLite* response);

template <class Req, class Resp>
Exchange grpcExchange(const SessionRe::Connection& connection, const Rpc<Req, Resp>& rpc, const Req& request,
                      Resp* response)
{
    if (!connection.stub)
        return {false, notConnectedText(), static_cast<int>(grpc::StatusCode::UNAVAILABLE)};
    grpc::ClientContext context;
    // A time span: the deadline counts from the start of the call.
    context.set_deadline(gpr_time_from_millis(grpcDeadline(rpc.shortDeadline).count(), GPR_TIMESPAN));
    // The module's teardown ends the call at once instead of at its deadline.
    const teardown::Watch ending([&context] { context.TryCancel(); });
    const grpc::Status status = ((*connection.stub).*rpc.call)(&context, request, response);
    if (status.ok())
        return {true, {}, 0};
    return {false, QString::fromStdString(status.error_message()), static_cast<int>(status.error_code())};
}

template <class Req>
void stamp(Req* request, const SessionRe::Connection& connection)
{
    request->set_userid(static_cast<quint32>(connection.userId));
    request->set_sessiontoken(connection.sessionToken);
}

// One attempt: the request stamped with user id and token, the exchange,
// then the reply's Basic. On a transport failure the error text is the
// network failure text; on a refusal it is Basic.Msg and `refused` is set.
// The response holds the reply on true.
template <class Req, class Resp>
bool attempt(Transport transport, const SessionRe::Connection& connection, const Rpc<Req, Resp>& rpc,
             const Labels& labels, Req request, Resp* response, QString* error, bool* refused)
{
    stamp(&request, connection);
    const bool grpc = transport == Transport::Grpc;
    if (const char* info = grpc ? labels.grpcInfo : labels.httpInfo)
        LOG(INFO) << info;
    const Exchange exchange =
        grpc ? grpcExchange(connection, rpc, request, response)
             : httpExchange(connection.httpBase.isEmpty() ? QString() : connection.httpBase + rpc.httpPath, request,
                            response);
    if (!exchange.delivered) {
        if (grpc) {
            LOG(ERROR) << labels.grpcErrorPrefix << exchange.code << " " << exchange.detail.toStdString();
        } else if (labels.httpErrorPrefix) {
            LOG(ERROR) << labels.httpErrorPrefix << exchange.detail.toStdString();
        }
        const QString operation = grpc || labels.httpOperation.isEmpty() ? labels.operation : labels.httpOperation;
        *error = !grpc && !labels.httpFailureText.isEmpty() ? labels.httpFailureText
                                                            : formatNetworkError(operation, exchange.detail);
        return false;
    }
    if (response->basic().ok())
        return true;
    LOG(ERROR) << "服务器返回错误: " << response->basic().msg();
    *error = QString::fromStdString(response->basic().msg());
    if (refused)
        *refused = true;
    return false;
}

// One attempt of an operation over a transport; sets `refused` when the
// service answered and declined.
using Attempt = std::function<bool(Transport transport, bool* refused)>;

// The pause between retries (counted through the timing's hook); the
// module's teardown ends it. Every policy stops at the teardown.
void retryPause();
// gRPC, then HTTP whenever gRPC failed, refusal included.
bool singleFallback(const Attempt& attempt);
// gRPC, then HTTP unless gRPC was refused.
bool fallbackUnlessRefused(const Attempt& attempt);
// gRPC on even, HTTP on odd attempts; a refusal ends at once; a pause after
// every failed HTTP attempt. `onFailure` runs after each transport failure.
bool alternatingRetries(int attempts, const Attempt& attempt, const std::function<void(int)>& onFailure = {});
// HTTP, then gRPC; a refusal ends at once; a pause after every other failure.
bool httpFirstPair(const Attempt& attempt);

} // namespace sessionRe
