// The generated descriptors of the Vendrel protocol against the expected
// schema: every message, field, enum value and method.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include "Tests/SchemaGolden.h"
#include "bs_proto.grpc.pb.h"
#include "bs_proto.pb.h"
#include "pb.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// Message and enum fields give the full name of the type they refer to, so pointing a field at
// another message changes its dumped line. Scalars fall through to type_name(), which yields the
// schema keyword, such as "int32" or "string".
std::string TypeOf(const FieldDescriptor* field)
{
    switch (field->type()) {
    case FieldDescriptor::TYPE_MESSAGE:
        return field->message_type()->full_name();
    case FieldDescriptor::TYPE_ENUM:
        return field->enum_type()->full_name();
    default:
        return field->type_name();
    }
}

// Writes one E line and then a V line per value in declaration order. The number is part of the V
// line, so renumbering a value shows up just as renaming it does.
void DumpEnum(const EnumDescriptor* e, std::vector<std::string>& out)
{
    out.push_back("E " + e->full_name());
    for (int i = 0; i < e->value_count(); ++i)
        out.push_back("V " + e->full_name() + " " + e->value(i)->name() + " " + std::to_string(e->value(i)->number()));
}

void DumpMessage(const Descriptor* m, std::vector<std::string>& out)
{
    // For a map field, protobuf synthesizes a nested entry message with the map_entry option set.
    // A map therefore appears as a "repeated" F line whose type is that entry, plus an M line
    // ending in " map_entry" for the entry itself.
    out.push_back("M " + m->full_name() + (m->options().map_entry() ? " map_entry" : ""));
    // The schema uses no oneof, extension, reservation or field option; any would show as an extra line.
    if (m->oneof_decl_count() + m->extension_range_count() + m->reserved_range_count() + m->extension_count() > 0)
        out.push_back("X " + m->full_name() + " uses oneofs, extensions or reservations");
    for (int i = 0; i < m->field_count(); ++i) {
        const FieldDescriptor* f = m->field(i);
        // has_json_name() is true only when a JSON name is set explicitly, not for the derived
        // default. The X line is added in front of the field's normal F line and does not replace
        // it.
        if (f->options().ByteSizeLong() > 0 || f->has_json_name())
            out.push_back("X " + f->full_name() + " carries options");
        out.push_back("F " + m->full_name() + " " + std::to_string(f->number()) + " " + f->name() + " " +
                      (f->is_repeated() ? "repeated" : "single") + " " + TypeOf(f));
    }
    // Nested messages follow the parent's own fields and precede its enums. For Pkg.Status this
    // puts the E line after the fields and nested messages of Pkg. The golden table has to keep
    // this depth-first order, because the final comparison is by position.
    for (int i = 0; i < m->nested_type_count(); ++i)
        DumpMessage(m->nested_type(i), out);
    for (int i = 0; i < m->enum_type_count(); ++i)
        DumpEnum(m->enum_type(i), out);
}

// Lines come out as file header, dependencies, messages, enums, then service methods. Changing
// this order means reordering the golden table too.
void DumpFile(const FileDescriptor* file, std::vector<std::string>& out)
{
    // Syntax and go_package share the header line, so a change in either alters it. An empty
    // go_package still leaves the trailing space after the syntax name.
    out.push_back("FILE " + file->name() + " " + FileDescriptor::SyntaxName(file->syntax()) + " " +
                  file->options().go_package());
    for (int i = 0; i < file->dependency_count(); ++i)
        out.push_back("DEP " + file->name() + " " + file->dependency(i)->name());
    for (int i = 0; i < file->message_type_count(); ++i)
        DumpMessage(file->message_type(i), out);
    for (int i = 0; i < file->enum_type_count(); ++i)
        DumpEnum(file->enum_type(i), out);
    // Services get no line of their own; their names appear only in the R lines of their methods.
    // A service without methods would add nothing here, but it would still change service_count()
    // in the count test.
    for (int s = 0; s < file->service_count(); ++s) {
        const auto* service = file->service(s);
        for (int i = 0; i < service->method_count(); ++i) {
            const auto* method = service->method(i);
            out.push_back("R " + service->full_name() + " " + method->name() + " " + method->input_type()->full_name() +
                          " " + method->output_type()->full_name());
        }
    }
}

// Splits the golden text at newlines and drops empty lines, so blank lines may separate groups
// there. Other lines are kept verbatim, and trailing spaces count in the comparison.
std::vector<std::string> GoldenLines()
{
    std::vector<std::string> lines;
    std::istringstream in(VendrelProtocolTest::kSchemaGolden);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Counts the message itself plus all its descendants. Synthesized map entries are nested types and
// count as well: a message with one map field and no other nested type gives 2.
int CountMessages(const Descriptor* m)
{
    int count = 1;
    for (int i = 0; i < m->nested_type_count(); ++i)
        count += CountMessages(m->nested_type(i));
    return count;
}

// Sums the enums declared in this message and in the messages below it. File-level enums are
// outside its reach, and the caller adds them.
int CountEnums(const Descriptor* m)
{
    int count = m->enum_type_count();
    for (int i = 0; i < m->nested_type_count(); ++i)
        count += CountEnums(m->nested_type(i));
    return count;
}

TEST(VendrelSchema, DescriptorsMatchTheGoldenTable)
{
    std::vector<std::string> actual;
    // Any message of a file leads to its FileDescriptor, so BasicResp and LoginReq serve only as
    // handles. The pb file is dumped first, and the golden table must list it first.
    DumpFile(pb::BasicResp::descriptor()->file(), actual);
    DumpFile(bs::LoginReq::descriptor()->file(), actual);
    const std::vector<std::string> golden = GoldenLines();

    // The sets exist for readable failures, naming each missing or unexpected line. They ignore
    // order and collapse duplicates, so only the vector comparison at the end catches a swapped
    // pair or a repeated line.
    std::set<std::string> goldenSet(golden.begin(), golden.end());
    std::set<std::string> actualSet(actual.begin(), actual.end());
    for (const auto& line : golden)
        EXPECT_TRUE(actualSet.count(line)) << "missing from the schema: " << line;
    for (const auto& line : actual)
        EXPECT_TRUE(goldenSet.count(line)) << "not in the golden table: " << line;
    // Declaration order (fields, enum values, methods) is part of the contract.
    EXPECT_EQ(actual, golden);
}

TEST(VendrelSchema, FilesHoldTheDeclaredNumberOfTypes)
{
    struct Case {
        const FileDescriptor* file;
        int messages;
        int enums;
        int services;
    };
    const Case cases[] = {
        {pb::BasicResp::descriptor()->file(), 13, 11, 0},
        {bs::LoginReq::descriptor()->file(), 105, 2, 1},
    };
    for (const auto& c : cases) {
        int messages = 0;
        // Starts from the file-level enums, since the loop below finds only those nested in
        // messages.
        int enums = c.file->enum_type_count();
        for (int i = 0; i < c.file->message_type_count(); ++i) {
            messages += CountMessages(c.file->message_type(i));
            enums += CountEnums(c.file->message_type(i));
        }
        EXPECT_EQ(messages, c.messages) << c.file->name();
        EXPECT_EQ(enums, c.enums) << c.file->name();
        EXPECT_EQ(c.file->service_count(), c.services) << c.file->name();
    }
    // The nested enums are the file's enum entries 0 and 1, in that order.
    EXPECT_EQ(bs::LoginReq_ClientType_descriptor()->full_name(), "bs.LoginReq.ClientType");
    EXPECT_EQ(bs::FindSyncDownloadListResp_Pkg_Status_descriptor()->full_name(),
              "bs.FindSyncDownloadListResp.Pkg.Status");
    // index() is relative to the enclosing message, so 0 here means that ClientType is the first
    // enum declared in LoginReq.
    EXPECT_EQ(bs::LoginReq_ClientType_descriptor()->index(), 0);
}

TEST(VendrelSchema, EnumValidityFollowsTheDeclaredNumbers)
{
    struct Case {
        const char* name;
        // The generated validators share the signature bool(int), which lets one table cover
        // different enums.
        bool (*isValid)(int);
        int number;
        bool valid;
    };
    // The rows probe the edges and gaps of sparse enums. ClientType accepts 0 and 10 but rejects 1
    // and 9 between them, so validity is membership in the declared numbers and not a range check.
    const Case cases[] = {
        {"AppType", pb::AppType_IsValid, 0, true},
        {"AppType", pb::AppType_IsValid, 7, true},
        {"AppType", pb::AppType_IsValid, 8, false},
        {"AppType", pb::AppType_IsValid, -1, false},
        {"NodeType", pb::NodeType_IsValid, 10002, false},
        {"NodeType", pb::NodeType_IsValid, 22006, true},
        {"NodeType", pb::NodeType_IsValid, 99999, false},
        {"RenderType", pb::RenderType_IsValid, 300, false},
        {"RenderType", pb::RenderType_IsValid, 10000, true},
        {"ClientType", bs::LoginReq_ClientType_IsValid, 0, true},
        {"ClientType", bs::LoginReq_ClientType_IsValid, 10, true},
        {"ClientType", bs::LoginReq_ClientType_IsValid, 1, false},
        {"ClientType", bs::LoginReq_ClientType_IsValid, 9, false},
        {"ClientType", bs::LoginReq_ClientType_IsValid, 11, false},
        {"ClientType", bs::LoginReq_ClientType_IsValid, -10, false},
        {"Pkg.Status", bs::FindSyncDownloadListResp_Pkg_Status_IsValid, 0, true},
        {"Pkg.Status", bs::FindSyncDownloadListResp_Pkg_Status_IsValid, 10, true},
        {"Pkg.Status", bs::FindSyncDownloadListResp_Pkg_Status_IsValid, 1, false},
        {"StockStatus", pb::UsableNodeType_StockStatus_IsValid, 20, true},
        {"StockStatus", pb::UsableNodeType_StockStatus_IsValid, 5, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.isValid(c.number), c.valid) << c.name << " " << c.number;

    EXPECT_EQ(pb::AppType_MIN, 0);
    EXPECT_EQ(pb::AppType_MAX, 7);
    EXPECT_EQ(pb::AppType_ARRAYSIZE, 8);
    // ARRAYSIZE is the highest number plus one, not the count of values: ClientType reaches 10 and
    // so gives 11 despite its gaps. Constants of a nested enum are prefixed with the flattened
    // enum name, hence the doubled ClientType.
    EXPECT_EQ(bs::LoginReq_ClientType_ClientType_MIN, 0);
    EXPECT_EQ(bs::LoginReq_ClientType_ClientType_MAX, 10);
    EXPECT_EQ(bs::LoginReq_ClientType_ClientType_ARRAYSIZE, 11);
    EXPECT_EQ(pb::NodeType_Name(pb::NODE_TYPE_GPU_5090_X1_D256), "NODE_TYPE_GPU_5090_X1_D256");
}

// Class names and nested aliases that the module's code spells out.
static_assert(std::is_same_v<bs::SyncAssetResp::TaskAsset::TaskInfo, bs::SyncAssetResp_TaskAsset_TaskInfo>);
// Generated code defines nested types at namespace scope under underscore-joined names and adds an
// alias inside the parent. Both spellings must name one type; a mismatch stops the build before
// any test runs.
static_assert(
    std::is_same_v<bs::SyncAssetResp::TaskAsset::TaskInfo::Consume, bs::SyncAssetResp_TaskAsset_TaskInfo_Consume>);
static_assert(std::is_same_v<bs::FindRenderConfigResp::Software::Plugin::Version,
                             bs::FindRenderConfigResp_Software_Plugin_Version>);
static_assert(std::is_same_v<bs::CreateRenderEnvReq::RenderEnv, bs::CreateRenderEnvReq_RenderEnv>);
static_assert(std::is_same_v<bs::SyncDownloadResp::Pkg, bs::SyncDownloadResp_Pkg>);
static_assert(std::is_same_v<bs::FindSyncDownloadListResp::Pkg::Status, bs::FindSyncDownloadListResp_Pkg_Status>);
static_assert(std::is_same_v<bs::LoginReq::ClientType, bs::LoginReq_ClientType>);
static_assert(std::is_same_v<pb::Cluster::NodeTypeList, pb::Cluster_NodeTypeList>);
static_assert(std::is_same_v<pb::TaskPushRule::Cluster, pb::TaskPushRule_Cluster>);
static_assert(std::is_same_v<pb::UsableNodeType::StockStatus, pb::UsableNodeType_StockStatus>);
// Enum values are likewise reachable through the parent class, and both spellings must be equal.
static_assert(pb::UsableNodeType::STOCK_STATUS_FULL == pb::UsableNodeType_StockStatus_STOCK_STATUS_FULL);
static_assert(bs::LoginReq::DOWNLOADER == bs::LoginReq_ClientType_DOWNLOADER);
// Classes with the _DoNotUse suffix are generated for map entries. Turning one of these maps into
// an ordinary repeated message would remove the class and break compilation here.
static_assert(std::is_class_v<pb::Cluster_SupportNodeTypeEntry_DoNotUse>);
static_assert(std::is_class_v<bs::FindTaskSlaveResultResp_KeyEntry_DoNotUse>);
static_assert(std::is_class_v<bs::FindTaskSlaveResultResp_UrlEntry_DoNotUse>);
static_assert(std::is_class_v<bs::UserConfig_AccelerateOssEntry_DoNotUse>);

// Descriptors and reflection exist only in the full protobuf runtime. Under the lite runtime these
// calls, like the descriptor dumps above, would not compile.
TEST(VendrelSchema, MessagesUseTheFullRuntime)
{
    bs::SyncAssetResp_TaskAsset task;
    EXPECT_EQ(task.GetTypeName(), "bs.SyncAssetResp.TaskAsset");
    EXPECT_NE(task.GetReflection(), nullptr);
    // A default-constructed message counts as initialized only when no required field is unset, so
    // this would fail if the message gained a required field.
    EXPECT_TRUE(bs::FindRenderConfigResp().IsInitialized());
    EXPECT_NE(google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName("pb.BasicResp"), nullptr);
}

} // namespace
