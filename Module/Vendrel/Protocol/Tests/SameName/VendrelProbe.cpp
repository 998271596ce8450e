/*
 * Exercises the full protobuf runtime in two ways: RoundTrip checks that a message survives
 * writing and reading and describes it by reflection, and PoolFieldsOfBasicResp asks the
 * process-wide descriptor pool which schema it holds under the same name. Both list fields through
 * FieldNames, so their results can be compared directly.
 */
#include "VendrelProbe.h"

#include <google/protobuf/descriptor.h>

#include "bs_proto.pb.h"
#include "pb.pb.h"

namespace VendrelProbe {
namespace {

// Joins the names in declaration order, with a comma before each one but the first: ok, msg and
// internal_server_error give "ok,msg,internal_server_error". A message without fields gives an
// empty string.
std::string FieldNames(const google::protobuf::Descriptor* descriptor)
{
    std::string names;
    for (int i = 0; i < descriptor->field_count(); ++i)
        names += (i ? "," : "") + descriptor->field(i)->name();
    return names;
}

} // namespace

// The field list comes from the schema, not from the data, so ok is listed although it is not set
// here. The text and the flag come from the parsed message.
std::string RoundTrip(const std::string& msg)
{
    // The message under test travels inside a LoginResp, so the generated code of both proto files
    // takes part, including the link from one to the other.
    bs::LoginResp written;
    // The first mutable_basic call creates the inner message and the next one returns the same
    // object, so both values end up in one BasicResp.
    written.mutable_basic()->set_msg(msg);
    written.mutable_basic()->set_internal_server_error(true);
    bs::LoginResp read;
    if (!read.ParseFromString(written.SerializeAsString()))
        return "parse failed";
    const auto& basic = read.basic();
    // The flag is found by name and read by reflection, which works only if the descriptor
    // attached to this message is the Vendrel one. FindFieldByName gives null for an unknown name,
    // and GetBool needs a real, non-repeated bool field.
    const auto* field = basic.GetDescriptor()->FindFieldByName("internal_server_error");
    return basic.GetDescriptor()->full_name() + "|" + FieldNames(basic.GetDescriptor()) + "|" + basic.msg() + "|" +
           (basic.GetReflection()->GetBool(basic, field) ? "true" : "false");
}

// Looks the message up by its full name in the pool where generated full-runtime code registers
// its descriptors. The answer "none" means that nothing is registered, which differs from the
// empty string of a message without fields.
std::string PoolFieldsOfBasicResp()
{
    const auto* descriptor = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName("pb.BasicResp");
    return descriptor == nullptr ? std::string("none") : FieldNames(descriptor);
}

} // namespace VendrelProbe
