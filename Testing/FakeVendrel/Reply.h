#pragma once
// One scripted answer of the fake BS service: a status, the reply bytes sent
// with an OK status, and how long the service waits before answering.
#include <chrono>
#include <string>

#include <google/protobuf/message.h>
#include <grpcpp/support/status.h>

namespace FakeVendrel {

struct Reply {
    grpc::Status status = grpc::Status::OK;
    std::string body;
    std::chrono::milliseconds delay{0};

    // The serialised message, sent with status OK.
    static Reply Of(const google::protobuf::Message& message,
                    std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Bytes sent as they are, such as a reply that the client cannot parse.
    static Reply Raw(std::string bytes, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // A failed call: the code and text reach the client's status.
    static Reply Error(grpc::StatusCode code, std::string text,
                       std::chrono::milliseconds delay = std::chrono::milliseconds(0));
};

} // namespace FakeVendrel
