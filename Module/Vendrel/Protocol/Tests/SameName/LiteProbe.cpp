/*
 * Sends one message of the lite protocol through its binary form and reports what came back, as
 * proof that the lite code works in this process.
 */
#include "LiteProbe.h"

#include "pb.pb.h"

namespace LiteProbe {

// The values are taken from the parsed message, not the written one, so they show that the bytes
// carried them. With the text a and code 7 the result is "pb.BasicResp|a|7"; a failed parse gives
// "parse failed", which can't equal that form.
std::string RoundTrip(const std::string& msg, int code)
{
    pb::BasicResp written;
    written.set_ok(true);
    written.set_msg(msg);
    written.set_code(code);
    pb::BasicResp read;
    if (!read.ParseFromString(written.SerializeAsString()))
        return "parse failed";
    // GetTypeName works without descriptors, which the lite runtime does not have. The name is the
    // same as that of the full protocol's message, which is the clash under test.
    return read.GetTypeName() + "|" + read.msg() + "|" + std::to_string(read.code());
}

} // namespace LiteProbe
