// Settings of a gRPC channel that idles between the periodic calls of a
// signed-in client: nothing of the library's own wakes the process between
// calls unless it must.
#pragma once

#include <cstdlib>

#include <memory>
#include <thread>

#include <sys/prctl.h>

#include <grpc/grpc.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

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

// How late the library's timer threads may wake. Its timer list re-arms the
// window of each of its shards a second after that shard was last checked, so
// the shards fall out of step by a few milliseconds and the timer thread wakes
// five or six times a second in a signed-in client. With this slack one
// wake-up serves every shard due within it, and the shards stay together from
// then on. A deadline or backoff of the library fires at most this late.
inline constexpr unsigned long kTimerSlackNs = 50'000'000;

// The channel's credentials. Making them starts the library, so the backup
// poller is turned off first, and the library is started (or held once more)
// from a thread whose timer slack is kTimerSlackNs: a thread passes its slack
// on to the threads it starts, so the library's timer threads have it and the
// caller's threads keep their own. The credentials, and the channels made
// with them, then hold the library; it stops when none is left.
inline std::shared_ptr<grpc::ChannelCredentials> Credentials(bool tls)
{
    NoBackupPolling();
    std::thread([] {
        prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
        grpc_init();
    }).join();
    auto credentials =
        tls ? grpc::SslCredentials(grpc::SslCredentialsOptions()) : grpc::InsecureChannelCredentials();
    grpc_shutdown();
    return credentials;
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
