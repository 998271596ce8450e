#pragma once
// Vendrel's reply rule over the shared local RPC framing: only the reply to
// command 1 carries the length head.
#include <LocalRpc/Frame.h>

namespace LocalRpc {

// The reply bytes: the JSON, with the ten-digit head for command 1.
QByteArray FrameReply(int command, const QByteArray& json);

} // namespace LocalRpc
