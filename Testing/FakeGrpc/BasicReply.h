#pragma once
// Replies of the fake services: accepted, or refused with the service's text
// (every protocol's replies carry a basic header with ok and msg).
#include <string>

namespace FakeGrpc {

template <class Resp>
Resp Accepted()
{
    Resp reply;
    reply.mutable_basic()->set_ok(true);
    return reply;
}

template <class Resp>
Resp Refused(const std::string& msg)
{
    Resp reply;
    reply.mutable_basic()->set_ok(false);
    reply.mutable_basic()->set_msg(msg);
    return reply;
}

} // namespace FakeGrpc
