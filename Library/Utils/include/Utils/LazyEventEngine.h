// An event engine for gRPC that starts the real one on first use. The library
// makes its default engine with the first channel, and that engine's timer
// thread wakes once a second for as long as the engine lives, whether or not
// anything waits on it. A client channel that connects and makes calls never
// uses it; a failed connection's retry, a resolver or a server's connection
// age timer do, and then get the real engine.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include <grpc/event_engine/event_engine.h>

namespace QuietChannel {

class LazyEventEngine final : public grpc_event_engine::experimental::EventEngine
{
public:
    using Engine = grpc_event_engine::experimental::EventEngine;
    using Make = std::function<std::unique_ptr<Engine>()>;

    explicit LazyEventEngine(Make make)
        : make_(std::move(make))
    {
    }

    // No thread of an engine that has not started can be asking.
    bool IsWorkerThread() override
    {
        Engine* engine = made_.load();
        return engine && engine->IsWorkerThread();
    }
    absl::StatusOr<std::unique_ptr<Listener>> CreateListener(
        Listener::AcceptCallback onAccept, absl::AnyInvocable<void(absl::Status)> onShutdown,
        const grpc_event_engine::experimental::EndpointConfig& config,
        std::unique_ptr<grpc_event_engine::experimental::MemoryAllocatorFactory> factory) override
    {
        return Real()->CreateListener(std::move(onAccept), std::move(onShutdown), config, std::move(factory));
    }
    ConnectionHandle Connect(OnConnectCallback onConnect, const ResolvedAddress& address,
                             const grpc_event_engine::experimental::EndpointConfig& config,
                             grpc_event_engine::experimental::MemoryAllocator allocator, Duration timeout) override
    {
        return Real()->Connect(std::move(onConnect), address, config, std::move(allocator), timeout);
    }
    // Nothing was handed out before the real engine started.
    bool CancelConnect(ConnectionHandle handle) override
    {
        Engine* engine = made_.load();
        return engine && engine->CancelConnect(handle);
    }
    std::unique_ptr<DNSResolver> GetDNSResolver(const DNSResolver::ResolverOptions& options) override
    {
        return Real()->GetDNSResolver(options);
    }
    void Run(Closure* closure) override { Real()->Run(closure); }
    void Run(absl::AnyInvocable<void()> closure) override { Real()->Run(std::move(closure)); }
    TaskHandle RunAfter(Duration when, Closure* closure) override { return Real()->RunAfter(when, closure); }
    TaskHandle RunAfter(Duration when, absl::AnyInvocable<void()> closure) override
    {
        return Real()->RunAfter(when, std::move(closure));
    }
    bool Cancel(TaskHandle handle) override
    {
        Engine* engine = made_.load();
        return engine && engine->Cancel(handle);
    }

private:
    Engine* Real()
    {
        std::call_once(once_, [this] {
            real_ = make_();
            made_.store(real_.get());
        });
        return real_.get();
    }

    Make make_;
    std::once_flag once_;
    std::unique_ptr<Engine> real_;
    std::atomic<Engine*> made_{nullptr};
};

} // namespace QuietChannel
