#pragma once
// The machinery of a fake gRPC service for tests, free of any protocol: an
// in-process server on 127.0.0.1 with a free port (or on a given loopback
// address and port) that takes every call as raw bytes. Every method answers from its script: queued replies first
// (each used once), then a handler, then a standing reply, then the fallback. Every call is logged with its path,
// metadata and request.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <grpcpp/channel.h>

#include "FakeGrpc/CallRecord.h"
#include "FakeGrpc/Reply.h"

namespace FakeGrpc {

// What the engine must know of the protocol it fakes.
struct ServiceShape {
    std::string service;              // full service name, e.g. "pb.BS"
    std::vector<std::string> methods; // method names in service order
    // A reply that the client reads as accepted (its basic header ok).
    std::function<std::string(const std::string& method)> acceptedReply;
};

class Engine {
public:
    // What an unscripted method answers.
    enum class Fallback {
        OkBasic,       // a reply whose basic header says ok (the default)
        Empty,         // an empty reply (header absent, so ok reads false)
        Unimplemented, // status UNIMPLEMENTED, as a service without the method
    };
    using Handler = std::function<Reply(const CallRecord&)>;

    // Listens on `address` ("host:port"; port 0 picks a free one). The port
    // is never shared with another server: a taken port throws, naming it.
    explicit Engine(ServiceShape shape, const std::string& address = "127.0.0.1:0");
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    int Port() const;
    std::string Address() const; // "<host>:<port>", e.g. "127.0.0.1:<port>"
    std::shared_ptr<grpc::Channel> NewChannel() const;
    const std::vector<std::string>& Methods() const;

    void Push(const std::string& method, Reply reply);
    void Set(const std::string& method, Reply reply);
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

    // Calls of the method answered in full (status sent, the call done).
    std::size_t ReplyCount(const std::string& method) const;
    // Waits until the method has answered at least `count` calls.
    bool WaitForReplies(const std::string& method, std::size_t count, std::chrono::milliseconds timeout) const;
    // Answers held under the name and waiting now.
    std::size_t HeldCount(const std::string& hold) const;
    // Lets every answer held under the name go, now and from now on.
    void Release(const std::string& hold);

    // Logs a call that arrived over another transport and picks its answer.
    Reply Answer(CallRecord record);
    // Blocks for `delay`, or less when the engine stops; false when it stopped.
    bool Pause(std::chrono::milliseconds delay);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace FakeGrpc
