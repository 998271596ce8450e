/*
 * Chooses the wire form by command number alone, so an error reply sent as command 0 goes out as
 * bare JSON.
 */
#include "TcpServer/RpcFrame.h"

namespace LocalRpc {

QByteArray FrameReply(int command, const QByteArray& json)
{
    return command == 1 ? Framed(json) : json;
}

} // namespace LocalRpc
