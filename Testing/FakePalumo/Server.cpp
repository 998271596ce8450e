/*
 * Runs the pb.bs fake on the shared engine, giving it a fixed list of method names and a default
 * answer written as raw bytes, so no generated message types are needed here.
 */
#include "FakePalumo/Server.h"

namespace FakePalumo {

namespace {

// basic (field 1) with ok true; EchoResp is the one reply without basic.
std::string AcceptedReply(const std::string& method)
{
    if (method == "Echo")
        return {};
    // 0x0a is field 1, length-delimited, and 2 is its length; inside it, 0x08 0x01 is field 1 as a
    // varint, true.
    return std::string{'\x0a', '\x02', '\x08', '\x01'};
}

} // namespace

Server::Server()
    : Engine({"pb.bs", MethodNames(), AcceptedReply})
{
}

const std::vector<std::string>& Server::MethodNames()
{
    static const std::vector<std::string> names = {
        "Echo",
        "SignIn",
        "SignOut",
        "RefreshUser",
        "OssArea",
        "NodeType",
        "ListNodes",
        "CreateNode",
        "RunNode",
        "DeleteNode",
        "RebootNode",
        "CreateImage",
        "DeleteImage",
        "ListImage",
        "ClientAsset",
        "CloudImageEnable",
        "AddClientDownloadSize",
        "UpdateUserRightsOss",
        "ListApps",
    };
    return names;
}

void Server::Push(const std::string& method, const google::protobuf::MessageLite& reply)
{
    // Passes a Reply, so the engine's overload runs and not this one again.
    Push(method, Reply::Of(reply));
}

void Server::Set(const std::string& method, const google::protobuf::MessageLite& reply)
{
    Set(method, Reply::Of(reply));
}

} // namespace FakePalumo
