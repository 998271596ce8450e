#pragma once
// The fake Ostrick service pb.BS for tests: an in-process gRPC server on
// 127.0.0.1 with a free port, and on request the same script served as the
// HTTP-JSON binding on a loopback HTTP server. Every method answers from its
// script: queued replies first (each used once), then a handler, then a
// standing reply, then the fallback (by default a reply whose Basic.Ok is
// true). Every call is logged with its path, transport, metadata and request.
#include <string>
#include <vector>

#include <QString>
#include <google/protobuf/message_lite.h>

#include "FakeGrpc/Engine.h"

namespace TestKit {
class HttpServer;
}

namespace FakeOstrick {

using Reply = FakeGrpc::Reply;
using CallRecord = FakeGrpc::CallRecord;

class Server : public FakeGrpc::Engine {
public:
    // Listens on `address` ("host:port"; port 0 picks a free one).
    explicit Server(const std::string& address = "127.0.0.1:0");

    // The 24 method names of BS in service order.
    static const std::vector<std::string>& MethodNames();

    using Engine::Push;
    using Engine::Set;
    void Push(const std::string& method, const google::protobuf::MessageLite& reply);
    void Set(const std::string& method, const google::protobuf::MessageLite& reply);

    // Serves POST <prefix><path> on `http` for every method that has an HTTP
    // path, from the same scripts and into the same log. The HTTP server must
    // be destroyed before this fake.
    void BindHttp(TestKit::HttpServer& http, const QString& prefix = QStringLiteral("/"));
};

} // namespace FakeOstrick
