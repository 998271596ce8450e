#pragma once
// The JSON form of the pb messages, used by the HTTP-JSON transport. The
// message classes are lite (no descriptors), so the conversion runs through a
// private descriptor pool built from the descriptor set embedded at build time.
//
// Printing: compact, fields at their default left out, enums by name, members
// by JSON name. Parsing: unknown members and enum names in another case fail.
#include <expected>
#include <string>
#include <string_view>

#include <QString>

namespace google::protobuf {
class DescriptorPool;
class MessageLite;
namespace util {
class TypeResolver;
}
} // namespace google::protobuf

namespace protocol {

// The private pool holding enums.proto, structs.proto and bs.proto.
const google::protobuf::DescriptorPool& descriptorPool();
google::protobuf::util::TypeResolver& typeResolver();
// "type.googleapis.com/" followed by the full type name ("pb.LoginRequest").
std::string typeUrl(std::string_view typeName);

std::expected<std::string, QString> toJson(const google::protobuf::MessageLite& message);
// On failure the message is left exactly as it was.
std::expected<void, QString> fromJson(std::string_view json, google::protobuf::MessageLite* message);

// The same conversions on the binary form of a message named by its type.
std::expected<std::string, QString> binaryToJson(std::string_view typeName, const std::string& binary);
std::expected<std::string, QString> jsonToBinary(std::string_view typeName, std::string_view json);

} // namespace protocol
