/*
 * Converts messages between binary and JSON with the binary form as the bridge: toJson serializes
 * and hands the bytes to binaryToJson, while fromJson calls jsonToBinary and parses the result
 * into the message. Both directions look the type up by name through one shared resolver, set up
 * on first use. Conversion errors come back as text in the expected value.
 */
#include "Protocol/json_form.h"

#include <memory>

#include <glog/logging.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message_lite.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/type_resolver.h>
#include <google/protobuf/util/type_resolver_util.h>

namespace protocol {

namespace detail {
extern const unsigned char kDescriptorSet[];
extern const std::size_t kDescriptorSetSize;
} // namespace detail

namespace {

constexpr char kUrlPrefix[] = "type.googleapis.com";

// The resolver keeps a pointer to the pool, so the pool is declared first: members are destroyed
// in reverse order, and the resolver goes before what it points to.
struct PrivateTypes {
    google::protobuf::DescriptorPool pool;
    std::unique_ptr<google::protobuf::util::TypeResolver> resolver;

    PrivateTypes()
    {
        google::protobuf::FileDescriptorSet set;
        // A failure here or in the loop is logged and construction goes on. The resolver is
        // created either way, so typeResolver() can dereference it, and converting a type that did
        // not load returns an error.
        if (!set.ParseFromArray(detail::kDescriptorSet, static_cast<int>(detail::kDescriptorSetSize)))
            LOG(ERROR) << "协议描述集无法解析";
        // The set lists every file after its imports.
        for (const google::protobuf::FileDescriptorProto& file : set.file())
            if (!pool.BuildFile(file))
                LOG(ERROR) << "协议描述文件无法加载: " << file.name();
        resolver.reset(google::protobuf::util::NewTypeResolverForDescriptorPool(kUrlPrefix, &pool));
    }
};

PrivateTypes& privateTypes()
{
    // Built once, on the first call, even when several threads arrive together. References handed
    // out from it stay valid until the program exits.
    static PrivateTypes types;
    return types;
}

google::protobuf::util::JsonPrintOptions printOptions()
{
    google::protobuf::util::JsonPrintOptions options;
    options.add_whitespace = false;
    options.always_print_primitive_fields = false;
    options.always_print_enums_as_ints = false;
    options.preserve_proto_field_names = false;
    return options;
}

google::protobuf::util::JsonParseOptions parseOptions()
{
    google::protobuf::util::JsonParseOptions options;
    options.ignore_unknown_fields = false;
    options.case_insensitive_enum_parsing = false;
    return options;
}

// Keeps only the message of the status; its error code is dropped.
QString statusText(const google::protobuf::util::Status& status)
{
    return QString::fromStdString(std::string(status.message()));
}

} // namespace

const google::protobuf::DescriptorPool& descriptorPool()
{
    return privateTypes().pool;
}

google::protobuf::util::TypeResolver& typeResolver()
{
    return *privateTypes().resolver;
}

std::string typeUrl(std::string_view typeName)
{
    return std::string(kUrlPrefix) + "/" + std::string(typeName);
}

std::expected<std::string, QString> binaryToJson(std::string_view typeName, const std::string& binary)
{
    std::string json;
    const auto status =
        google::protobuf::util::BinaryToJsonString(&typeResolver(), typeUrl(typeName), binary, &json, printOptions());
    // Text already written to json before the error is discarded with the local string.
    if (!status.ok())
        return std::unexpected(statusText(status));
    return json;
}

std::expected<std::string, QString> jsonToBinary(std::string_view typeName, std::string_view json)
{
    std::string binary;
    // The view is passed with its length, so it need not end in a null character.
    const auto status = google::protobuf::util::JsonToBinaryString(
        &typeResolver(), typeUrl(typeName), google::protobuf::StringPiece(json.data(), json.size()), &binary,
        parseOptions());
    if (!status.ok())
        return std::unexpected(statusText(status));
    return binary;
}

std::expected<std::string, QString> toJson(const google::protobuf::MessageLite& message)
{
    return binaryToJson(message.GetTypeName(), message.SerializeAsString());
}

std::expected<void, QString> fromJson(std::string_view json, google::protobuf::MessageLite* message)
{
    // The target's own type name selects the schema, so the caller does not state the type. The
    // message pointer must not be null.
    auto binary = jsonToBinary(message->GetTypeName(), json);
    if (!binary)
        return std::unexpected(binary.error());
    // Parse aside first, so that a failure leaves the message untouched.
    std::unique_ptr<google::protobuf::MessageLite> parsed(message->New());
    if (!parsed->ParseFromString(*binary))
        return std::unexpected(QStringLiteral("JSON 转换后的消息无法解析"));
    // Merging alone would append to repeated fields and keep old values the JSON leaves out; after
    // the clear, "{}" resets the message to its defaults. The merge requires both sides to be of
    // the same class, which New() ensures.
    message->Clear();
    message->CheckTypeAndMergeFrom(*parsed);
    return {};
}

} // namespace protocol
