#pragma once

// Who is at the other end of an accepted loopback TCP connection: the kernel
// knows the uid that owns the peer's socket, and local servers answer only
// their own user.

#include "Utils/UtilsExport.h"

#include <QString>

#include <sys/types.h>

#include <expected>

class QTcpSocket;

namespace LoopbackPeer {

// The uid owning the peer's socket of `socket`, looked up in the kernel's
// socket table by the connection's exact addresses and ports. An error (with
// the reason) when the peer's socket is not found, is no longer established
// (a closed socket no longer tells its owner) or the table cannot be asked.
UTILS_EXPORT std::expected<uid_t, QString> PeerUid(const QTcpSocket& socket);

// Whether the peer runs as this process's effective uid; the error says why not.
UTILS_EXPORT std::expected<void, QString> CheckOwnUser(const QTcpSocket& socket);

} // namespace LoopbackPeer
