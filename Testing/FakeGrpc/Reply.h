#pragma once
// One scripted answer of a fake gRPC service: a status, the reply bytes sent
// with an OK status, and how long the service waits before answering. The
// HTTP fields only matter to a fake that also serves an HTTP-JSON binding.
#include <chrono>
#include <optional>
#include <string>

#include <google/protobuf/message_lite.h>
#include <grpcpp/support/status.h>

namespace FakeGrpc {

struct Reply {
    grpc::Status status = grpc::Status::OK;
    std::string body;
    std::chrono::milliseconds delay{0};
    // OK status without any reply message.
    bool withoutMessage = false;
    // HTTP binding: when set, this status and body go out as they are.
    std::optional<int> httpStatus;
    std::optional<std::string> httpBody;
    // When set, the answer waits (after its delay) until the test releases
    // this name with Engine::Release, or until the engine stops. Over an
    // HTTP binding the reply is held on the HTTP server (HttpServer::Release).
    std::string hold;

    // This reply, held under `name`.
    Reply Held(std::string name) const;

    // The serialised message, sent with status OK.
    static Reply Of(const google::protobuf::MessageLite& message,
                    std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Bytes sent as they are, such as a reply that the client cannot parse.
    static Reply Raw(std::string bytes, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // A failed call: the code and text reach the client's status (over HTTP: status 500).
    static Reply Error(grpc::StatusCode code, std::string text,
                       std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Status OK, but no reply message at all.
    static Reply WithoutMessage(std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // HTTP binding only: this status and body instead of the JSON form.
    static Reply Http(int status, std::string body, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
};

} // namespace FakeGrpc
