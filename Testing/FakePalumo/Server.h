#pragma once
// The fake Palumo service pb.bs for tests: an in-process gRPC server on
// 127.0.0.1 with a free port. Every method answers from its script: queued
// replies first (each used once), then a handler, then a standing reply, then
// the fallback (by default a reply whose basic.ok is true). Every call is
// logged with its path, metadata (the "token" entry among them) and request.
#include <string>
#include <vector>

#include <google/protobuf/message_lite.h>

#include "FakeGrpc/Engine.h"

namespace FakePalumo {

using Reply = FakeGrpc::Reply;
using CallRecord = FakeGrpc::CallRecord;

class Server : public FakeGrpc::Engine {
public:
    Server();

    // The 19 method names of bs in service order.
    static const std::vector<std::string>& MethodNames();

    using Engine::Push;
    using Engine::Set;
    void Push(const std::string& method, const google::protobuf::MessageLite& reply);
    void Set(const std::string& method, const google::protobuf::MessageLite& reply);
};

} // namespace FakePalumo
