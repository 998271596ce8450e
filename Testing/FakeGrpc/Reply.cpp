/*
 * Builds scripted answers by value: each factory starts from a default Reply (status OK, empty
 * body, no delay) and sets just the fields its kind of answer needs. The caller gets its own
 * object and can still change it before handing it to an engine.
 */
#include "FakeGrpc/Reply.h"

namespace FakeGrpc {

Reply Reply::Of(const google::protobuf::MessageLite& message, std::chrono::milliseconds delay)
{
    return Raw(message.SerializeAsString(), delay);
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

Reply Reply::WithoutMessage(std::chrono::milliseconds delay)
{
    Reply reply;
    reply.withoutMessage = true;
    reply.delay = delay;
    return reply;
}

Reply Reply::Http(int status, std::string body, std::chrono::milliseconds delay)
{
    Reply reply;
    reply.httpStatus = status;
    reply.httpBody = std::move(body);
    reply.delay = delay;
    return reply;
}

// Works on a copy, so one base reply can be held under several names.
Reply Reply::Held(std::string name) const
{
    Reply reply = *this;
    reply.hold = std::move(name);
    return reply;
}

} // namespace FakeGrpc
