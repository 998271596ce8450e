// Settings of a gRPC channel that idles between the periodic calls of a
// signed-in client: nothing of the library's own wakes the process between
// calls unless it must.
#pragma once

#include <cstdlib>

#include <memory>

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

// The channel's credentials. Making them starts the library, so the backup
// poller is turned off first.
inline std::shared_ptr<grpc::ChannelCredentials> Credentials(bool tls)
{
    NoBackupPolling();
    return tls ? grpc::SslCredentials(grpc::SslCredentialsOptions()) : grpc::InsecureChannelCredentials();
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
