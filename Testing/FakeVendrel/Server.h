#pragma once
// The fake Vendrel service BS for tests: an in-process gRPC server on
// 127.0.0.1 with a free port. Every method answers from its script: queued
// replies first (each used once), then a handler, then a standing reply, then
// the fallback. Every call is logged with its path, metadata and request.
// Scripting a name that BS does not have throws std::invalid_argument.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/message.h>
#include <grpcpp/channel.h>

#include "FakeVendrel/CallRecord.h"
#include "FakeVendrel/Reply.h"

namespace FakeVendrel {

class Server {
public:
    // What an unscripted method answers.
    enum class Fallback {
        OkBasic,       // a reply whose basic.ok is true (the default)
        Empty,         // an empty reply (basic absent, so ok reads false)
        Unimplemented, // status UNIMPLEMENTED, as a service without the method
    };
    using Handler = std::function<Reply(const CallRecord&)>;

    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int Port() const;
    std::string Address() const; // "127.0.0.1:<port>"
    std::shared_ptr<grpc::Channel> NewChannel() const;

    // The 39 method names of BS in service order.
    static const std::vector<std::string>& MethodNames();

    void Push(const std::string& method, Reply reply);
    void Push(const std::string& method, const google::protobuf::Message& reply);
    void Set(const std::string& method, Reply reply);
    void Set(const std::string& method, const google::protobuf::Message& reply);
    void SetHandler(const std::string& method, Handler handler);
    // The method answers UNIMPLEMENTED from now on, whatever its script.
    void Remove(const std::string& method);
    // Drops every script of the method, queued replies included.
    void Clear(const std::string& method);
    void SetFallback(Fallback fallback);

    std::vector<CallRecord> Calls() const;
    std::vector<CallRecord> Calls(const std::string& method) const;
    std::size_t CallCount(const std::string& method) const;
    // Waits until the method has been called at least `count` times.
    bool WaitForCalls(const std::string& method, std::size_t count, std::chrono::milliseconds timeout) const;
    void ClearCalls();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace FakeVendrel
