// Settings of a gRPC channel that idles between the periodic calls of a
// signed-in client: nothing of the library's own wakes the process between
// calls unless it must.
#pragma once

#include <cstdlib>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <sys/prctl.h>

#include <grpcpp/channel.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include "Utils/LazyEventEngine.h"

namespace grpc_event_engine::experimental {
// The library's own maker of its default engine (exported by libgrpc, not
// declared in its public headers).
std::unique_ptr<EventEngine> DefaultEventEngineFactory();
} // namespace grpc_event_engine::experimental

namespace QuietChannel {

// The library reads this when it starts (the first credentials or channel of
// the process): its backup poller polls every channel every few seconds in
// case no call does. A client that calls its service periodically polls through its calls,
// and a channel whose connection dropped meanwhile reconnects on its next
// call. A value set by the user is kept.
inline void NoBackupPolling()
{
    setenv("GRPC_CLIENT_CHANNEL_BACKUP_POLL_INTERVAL_MS", "0", 0);
}

// How late the library's timer threads may wake. Its timer lists re-arm the
// window of each of their shards a second after that shard was last checked,
// so the shards fall out of step and the timer threads wake several times a
// second in a signed-in client. With this slack one wake-up serves every shard
// due within half a second of it, which brings them all together, and they
// stay together. A deadline, backoff or idle timer of the library fires at
// most this late; a busy machine wakes them sooner.
inline constexpr unsigned long kTimerSlackNs = 500'000'000;

// Runs `start` on a thread of its own whose timer slack is kTimerSlackNs and
// waits for it: a thread hands its slack to the threads it starts, while the
// caller's threads keep their own.
inline void OnSlackThread(const std::function<void()>& start)
{
    std::thread([&] {
        prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
        start();
    }).join();
}

// The library's default event engine starts when the library first needs it
// rather than with the first channel (LazyEventEngine), and then with the
// slack. Set before anything makes that engine.
inline void LazyDefaultEventEngine()
{
    static std::once_flag once;
    std::call_once(once, [] {
        namespace engines = grpc_event_engine::experimental;
        engines::SetEventEngineFactory([] {
            return std::make_unique<LazyEventEngine>([] {
                std::unique_ptr<engines::EventEngine> engine;
                OnSlackThread([&] { engine = engines::DefaultEventEngineFactory(); });
                return engine;
            });
        });
    });
}

// A channel to `target`, plain or with TLS. It is made on a slack thread: its
// credentials start the library and its timer threads unless they already
// run. The backup poller is turned off and the event engine made lazy before
// anything starts the library.
inline std::shared_ptr<grpc::Channel> Create(const std::string& target, bool tls,
                                             const grpc::ChannelArguments& arguments)
{
    NoBackupPolling();
    LazyDefaultEventEngine();
    std::shared_ptr<grpc::Channel> channel;
    OnSlackThread([&] {
        const auto credentials =
            tls ? grpc::SslCredentials(grpc::SslCredentialsOptions()) : grpc::InsecureChannelCredentials();
        channel = grpc::CreateCustomChannel(target, credentials, arguments);
    });
    return channel;
}

// No bandwidth-delay probe: after replies it sends pings and arms timers to
// size the flow-control window, which wakes the timer threads and the peer.
// The replies of these services are small.
inline grpc::ChannelArguments Arguments()
{
    NoBackupPolling();
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_HTTP2_BDP_PROBE, 0);
    return arguments;
}

} // namespace QuietChannel
