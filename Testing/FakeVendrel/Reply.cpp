/*
 * Builds scripted answers by value: Of and Raw keep the default OK status and fill the body, while
 * Error sets a status and leaves the body empty.
 */
#include "FakeVendrel/Reply.h"

namespace FakeVendrel {

Reply Reply::Of(const google::protobuf::Message& message, std::chrono::milliseconds delay)
{
    Reply reply;
    message.SerializeToString(&reply.body);
    reply.delay = delay;
    return reply;
}

Reply Reply::Raw(std::string bytes, std::chrono::milliseconds delay)
{
    Reply reply;
    reply.body = std::move(bytes);
    reply.delay = delay;
    return reply;
}

Reply Reply::Error(grpc::StatusCode code, std::string text, std::chrono::milliseconds delay)
{
    Reply reply;
    reply.status = grpc::Status(code, std::move(text));
    reply.delay = delay;
    return reply;
}

} // namespace FakeVendrel
