// The wire form of the Vendrel protocol: fixed byte vectors for writing and
// reading, and the field names that UTF-8 checks report.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/text_format.h>

#include "bs_proto.pb.h"
#include "pb.pb.h"

namespace {

using google::protobuf::Message;

// Runs two tables of cases over messages created by type name, so a new case needs no C++ type. A
// write case goes from text form to a message to bytes, and is compared as a hex string; a read
// case goes from hex to a message, then to text and back to bytes. The last two tests cover
// invalid UTF-8 and unknown fields with generated classes. RuntimeLog replaces the process-wide
// log handler and gathers lines in one static list, so its objects must not overlap in time.
std::string Hex(const std::string& bytes)
{
    std::string out;
    char buffer[4];
    // Unsigned, because a signed char holding FF would widen to -1 and format as FFFFFFFF.
    for (unsigned char c : bytes) {
        // The space goes before each byte but the first, so the result has none at its ends and
        // can be compared directly. The longest piece is a space, two digits and the terminator,
        // which fills the buffer of 4.
        std::snprintf(buffer, sizeof buffer, out.empty() ? "%02X" : " %02X", c);
        out += buffer;
    }
    return out;
}

// Splits at whitespace and reads each piece as one base-16 number, so the spaces are needed: "0A
// 01" gives two bytes, while "0A01" would be cut down to the single byte 01. An empty string gives
// no bytes, and a piece that is not hex makes stoi throw.
std::string Bytes(const std::string& hex)
{
    std::string out;
    std::istringstream in(hex);
    for (std::string byte; in >> byte;)
        out.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
    return out;
}

// Finds only types compiled into the program and returns null for others. Nested types are named
// with dots, as in "bs.SyncAssetResp.TaskAsset". The prototype belongs to the factory; New() makes
// a separate object that the caller owns.
std::unique_ptr<Message> NewMessage(const std::string& type)
{
    const auto* descriptor = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(type);
    if (descriptor == nullptr)
        return nullptr;
    return std::unique_ptr<Message>(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
}

// Goes through a coded stream because that is where the deterministic flag is set. With it, map
// entries are written sorted by key; without it their order is unspecified.
std::string Serialize(const Message& message, bool deterministic)
{
    std::string bytes;
    {
        // The streams sit in an inner block because their destructors give back unused buffer
        // space. Only after that does the string have its final length, so it must not be returned
        // earlier.
        google::protobuf::io::StringOutputStream stream(&bytes);
        google::protobuf::io::CodedOutputStream coded(&stream);
        coded.SetSerializationDeterministic(deterministic);
        message.SerializeToCodedStream(&coded);
    }
    return bytes;
}

// Collects the protobuf runtime's log lines while alive.
class RuntimeLog {
public:
    RuntimeLog()
    {
        // SetLogHandler takes a plain function pointer, which is why Collect and the list are
        // static. It returns the handler it replaces, kept for the destructor to put back.
        previous_ = google::protobuf::SetLogHandler(&RuntimeLog::Collect);
        // The list outlives each object, so lines from an earlier one are dropped here.
        Lines().clear();
    }
    ~RuntimeLog() { google::protobuf::SetLogHandler(previous_); }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    static void Collect(google::protobuf::LogLevel, const char*, int, const std::string& message)
    {
        Lines().push_back(message);
    }
    google::protobuf::LogHandler* previous_;
};

struct WriteCase {
    const char* type;
    const char* text; // text form of the message to write
    // Compared as a string with the output of Hex(): upper case, single spaces, none at the ends.
    const char* hex;  // the bytes it must become
    // Needed when a map has more than one entry, as in the used_node_number row: keys given as 3,
    // 1, 2 must come out as 1, 2, 3.
    bool deterministic = false;
};

// A field starts with its number times 8 plus the wire type, so 08 is field 1 as a varint. Varints
// carry 7 bits a byte, lowest first: 99999 is 31 + 13 * 128 + 6 * 16384, hence 9F 8D 06. Negative
// integers are extended to 64 bits and take ten bytes. Plain fields holding zero are left out, but
// -0 is written because its sign bit is set. Submessages that are present are written even when
// empty, and map entries write key and value even when both are zero.
const WriteCase kWriteCases[] = {
    {"pb.BasicResp", "", ""},
    {"pb.BasicResp", "ok: true", "08 01"},
    {"bs.SyncAssetResp", "basic {}", "0A 00"},
    {"pb.NodePrice", "original_price: -0", "15 00 00 00 80"},
    {"pb.NodePrice", "original_price: 0", ""},
    {"pb.Cluster.NodeTypeList", "node_type_list: 1 node_type_list: 2", "0A 02 01 02"},
    {"pb.Cluster", "queue_task_number { key: 0 value: 0 }", "3A 04 08 00 10 00"},
    {"pb.Cluster",
     "used_node_number { key: 3 value: 1 } used_node_number { key: 1 value: 1 } used_node_number { key: 2 value: 1 }",
     "32 04 08 01 10 01 32 04 08 02 10 01 32 04 08 03 10 01", true},
    {"pb.UsableNodeType", "node_type: 99999", "08 9F 8D 06"},
    {"bs.LoginReq", "user: \"u\" client_type: CLIENT", "0A 01 75"},
    {"bs.LoginReq", "client_type: DOWNLOADER client_guid: \"g\"", "28 0A 32 01 67"},
    {"bs.SyncAssetResp.TaskAsset", "", ""},
    {"bs.SyncAssetResp.TaskAsset", "add_task_list {}", "1A 00"},
    {"bs.SyncAssetResp.TaskAsset", "is_dirty: true render_type_desc {} node_type_desc {}", "08 01 32 00 42 00"},
    {"bs.SyncAssetResp.TaskAsset.TaskInfo", "create_time: 1 render_type: RENDER_TYPE_CLOUD_ANALYSIS remark: \"r\"",
     "28 01 B0 01 90 4E BA 01 01 72"},
    {"bs.SyncDownloadReq", "token: \"t\" limit: 9", "0A 01 74 18 09"},
    {"bs.CancelTaskSlaveReq", "task_list: \"\"", "1A 00"},
    {"bs.CancelTaskSlaveReq", "master_id: \"m\" task_list: \"a\" task_list: \"b\" task_list: \"c\"",
     "12 01 6D 1A 01 61 1A 01 62 1A 01 63"},
    {"bs.FindTaskSlaveListReq", "page {}", "22 00"},
    {"bs.FindTaskSlaveListReq", "task_type: 1 task_type: 300", "2A 03 01 AC 02"},
    {"bs.FindTaskSlaveListReq", "task_status: TASK_SLAVE_STATUS_FAILURE", "32 01 5A"},
    {"bs.FindTaskSlaveListResp.TaskInfo.Consume", "virtual: 1.5 real: 2", "0D 00 00 C0 3F 15 00 00 00 40"},
    {"bs.FindRenderConfigResp.RenderEnv", "plugin_version_id_list: 3 plugin_version_id_list: 7", "2A 02 03 07"},
    {"bs.FindRenderConfigResp.RenderEnv", "app_id: 4294967297", "18 81 80 80 80 10"},
    {"bs.CreateRenderEnvReq.RenderEnv", "plugin_version_id_list: -1", "2A 0A FF FF FF FF FF FF FF FF FF 01"},
    {"bs.CreateRenderEnvReq.RenderEnv", "plugin_version_id_list: 1 plugin_version_id_list: -1",
     "2A 0B 01 FF FF FF FF FF FF FF FF FF 01"},
    {"bs.CreateRenderEnvReq.RenderEnv", "display_name: \"d\" is_default: true render_output_dir: \"o\"",
     "0A 01 64 20 01 32 01 6F"},
    {"bs.CreateRenderEnvReq", "render_env {}", "12 00"},
    {"bs.UpdateRenderEnvReq", "id: 4 render_env { app_id: 2 }", "10 04 1A 02 18 02"},
    {"bs.FindTaskSlaveResultResp", "key { key: \"\" value: \"\" }", "22 04 0A 00 12 00"},
    {"bs.FindTaskSlaveResultResp", "bucket: \"b\" url { key: \"k\" value: \"v\" }", "1A 01 62 2A 06 0A 01 6B 12 01 76"},
    {"bs.UserConfig", "", ""},
    {"bs.UserConfig", "accelerate_oss { key: 0 value: false }", "12 04 08 00 10 00"},
    {"bs.UserConfig", "accelerate_oss { key: 1 value: true }", "12 04 08 01 10 01"},
    {"bs.UserConfig", "accelerate_oss { key: 5 value: false }", "12 04 08 05 10 00"},
    {"bs.ConfigUserReq", "config {}", "1A 00"},
    {"bs.ConfigUserReq", "user_id: 1", "10 01"},
    {"bs.NotifyTaskAssetUpdatedReq", "api_key: \"\" task_id_list: \"\"", "1A 00"},
    {"bs.NotifyUserAssetUpdatedReq", "user_id: -1", "10 FF FF FF FF FF FF FF FF FF 01"},
    {"bs.NotifyNewTaskCreatedReq",
     "api_key: \"k\" task_id: \"t\" camera_name: \"c\" oss_service: 100 scene_name: \"s\"",
     "0A 01 6B 1A 01 74 2A 01 63 38 64 42 01 73"},
    {"bs.FindUserConfigResp", "config {} update_time: 2", "12 00 18 02"},
    {"bs.PauseTaskReq", "token: \"t\" task_id: \"m\" pause: false", "0A 01 74 12 01 6D"},
    {"bs.PauseTaskReq", "pause: true", "18 01"},
    {"bs.PauseSyncDownloadReq", "pause: true", "18 01"},
    {"bs.SetTaskUseNodeNumberReq", "number: 0", ""},
    {"bs.SetTaskUseNodeNumberReq", "number: 3", "18 03"},
    {"bs.RerenderTaskReq", "node_type: NODE_TYPE_UNSPECIFIED", ""},
    {"bs.RerenderTaskReq", "slave_id_list: \"s\" node_type: NODE_TYPE_PACKAGE", "1A 01 73 20 0A"},
    {"bs.UpdateTaskRemarkReq", "token: \"t\" task_id: \"m\" remark: \"\"", "0A 01 74 12 01 6D"},
    {"bs.FindTaskUploadConfigReq", "token: \"t\" clone_task_id: \"\"", "0A 01 74"},
    {"bs.FindTaskUploadConfigResp", "basic { internal_server_error: true } origin_json_prefix: \"o\"",
     "0A 02 18 01 32 01 6F"},
    {"bs.NotifySyncDownloadStatusReq", "is_succeed: true error_message: \"\"", "20 01"},
    {"bs.FindSyncDownloadListResp.Pkg", "pkg_status: 7 pkg_size: 1", "58 07 90 01 01"},
    {"bs.FindTaskUseNodeNumberResp", "number: 2 max_number: 5", "10 02 18 05"},
    {"bs.FindRerenderTaskConfigResp", "node_type: 10 node_type_list {}", "10 0A 1A 00"},
    {"bs.SyncAssetResp", "sleep_seconds: -1", "20 FF FF FF FF FF FF FF FF FF 01"},
};

TEST(VendrelWire, MessagesWriteTheExpectedBytes)
{
    for (const auto& c : kWriteCases) {
        auto message = NewMessage(c.type);
        ASSERT_NE(message, nullptr) << c.type;
        // Asserted, since a text that does not parse would leave a partly filled message and make
        // the comparisons below meaningless.
        ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.text, message.get())) << c.type << " " << c.text;
        EXPECT_EQ(Hex(Serialize(*message, c.deterministic)), c.hex) << c.type << " { " << c.text << " }";
        // The size is computed apart from the writing, and length prefixes of enclosing messages
        // rely on it, so the two must agree.
        EXPECT_EQ(message->ByteSizeLong(), Bytes(c.hex).size()) << c.type << " { " << c.text << " }";
    }
}

struct ReadCase {
    const char* type;
    const char* hex;
    // When false, text and rewrite are not looked at.
    bool parses;
    // Null skips the comparison, while "" demands that the message prints as nothing.
    const char* text = nullptr;    // short text form after reading, when given
    const char* rewrite = nullptr; // bytes written back after reading, when given
};

// Reading accepts more forms than writing produces. Repeated numbers may come unpacked or mixed,
// 08 01 08 02, and go back packed as 0A 02 01 02. Unknown fields are kept and written after the
// known ones. A submessage that occurs twice is merged: page 1, 5 followed by a second number of 2
// gives 1, 2. For a repeated map key the last value wins, and a missing key or value takes its
// default. Enum numbers without a name, such as 999, are kept.
const ReadCase kReadCases[] = {
    {"pb.Cluster.NodeTypeList", "08 01 08 02", true, "node_type_list: 1 node_type_list: 2", "0A 02 01 02"},
    {"bs.FindTaskSlaveListReq", "28 01 28 02", true, "task_type: SLAVE_TYPE_TEST_FRAME task_type: SLAVE_TYPE_LIGHT_MAP",
     "2A 02 01 02"},
    {"bs.FindTaskSlaveListReq", "28 01 2A 01 02", true, nullptr, "2A 02 01 02"},
    {"bs.FindTaskSlaveListReq", "32 02 E7 07", true, "task_status: 999", "32 02 E7 07"},
    {"bs.FindTaskSlaveListReq", "22 02 08 01 22 02 10 02", true, "page { page_number: 1 page_size: 2 }",
     "22 04 08 01 10 02"},
    {"bs.FindTaskSlaveListReq", "22 04 08 01 10 05 22 02 10 02", true, "page { page_number: 1 page_size: 2 }"},
    {"bs.FindRenderConfigResp.RenderEnv", "28 03 28 07", true, "plugin_version_id_list: 3 plugin_version_id_list: 7",
     "2A 02 03 07"},
    {"bs.CreateRenderEnvReq.RenderEnv", "2A 01 03 28 07", true, nullptr, "2A 02 03 07"},
    {"bs.LoginReq", "28 05", true, "client_type: 5", "28 05"},
    {"pb.UsableNodeType", "08 9F 8D 06", true, "node_type: 99999", "08 9F 8D 06"},
    {"bs.SyncAssetResp.TaskAsset", "08 01 28 07 42 00", true, nullptr, "08 01 42 00 28 07"},
    {"bs.SyncAssetResp.TaskAsset", "18 05 08 01", true, "is_dirty: true 3: 5", "08 01 18 05"},
    {"bs.NotifyNewTaskCreatedReq", "20 01 42 01 61", true, "scene_name: \"a\" 4: 1", "42 01 61 20 01"},
    {"bs.FindSyncDownloadListResp.Pkg", "48 01 50 02 58 07", true, "pkg_status: 7 9: 1 10: 2", "58 07 48 01 50 02"},
    {"bs.FindTaskSlaveResultResp", "22 06 12 01 76 0A 01 6B", true, "key { key: \"k\" value: \"v\" }"},
    {"bs.FindTaskSlaveResultResp", "22 03 12 01 76", true, "key { key: \"\" value: \"v\" }"},
    {"bs.FindTaskSlaveResultResp", "22 06 0A 01 6B 12 01 61 22 06 0A 01 6B 12 01 62", true,
     "key { key: \"k\" value: \"b\" }"},
    {"bs.UserConfig", "12 02 10 01", true, "accelerate_oss { key: 0 value: true }"},
    {"bs.SyncAssetResp", "", true, "", ""},
    // Invalid UTF-8 at any depth, in lists and in map entries fails the whole read.
    {"bs.LoginResp", "12 01 FF", false},
    {"pb.BasicResp", "12 01 FF", false},
    {"bs.SyncAssetResp", "1A 05 1A 03 0A 01 FF", false},
    {"bs.CancelTaskSlaveReq", "1A 01 FF", false},
    {"bs.NotifyTaskAssetUpdatedReq", "1A 01 FF", false},
    {"bs.FindTaskSlaveResultResp", "22 05 0A 00 12 01 FF", false},
    {"bs.FindTaskSlaveResultResp", "2A 05 0A 01 FF 12 00", false},
    {"bs.FindRenderConfigResp", "1A 07 2A 05 22 03 12 01 FF", false},
    // Malformed input.
    {"bs.LoginResp", "12 05 61", false},
    {"bs.LoginResp", "00", false},
    {"bs.LoginResp", "10 FF", false},
};

TEST(VendrelWire, MessagesReadTheExpectedBytes)
{
    // Failed reads make the runtime log; collecting those lines keeps them out of the test output.
    // This test never inspects them.
    RuntimeLog quiet;
    for (const auto& c : kReadCases) {
        auto message = NewMessage(c.type);
        ASSERT_NE(message, nullptr) << c.type;
        EXPECT_EQ(message->ParseFromString(Bytes(c.hex)), c.parses) << c.type << " [" << c.hex << "]";
        if (!c.parses)
            continue;
        if (c.text != nullptr) {
            std::string text;
            google::protobuf::TextFormat::Printer printer;
            printer.SetSingleLineMode(true);
            printer.PrintToString(*message, &text);
            // Single-line mode leaves a space after the last field, which the expected texts do
            // not have.
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            EXPECT_EQ(text, c.text) << c.type << " [" << c.hex << "]";
        }
        if (c.rewrite != nullptr) {
            // This write does not sort map entries, so a row with several of them should not give
            // a rewrite.
            EXPECT_EQ(Hex(message->SerializeAsString()), c.rewrite) << c.type << " [" << c.hex << "]";
        }
    }
}

TEST(VendrelWire, Utf8ChecksNameTheField)
{
    struct Case {
        // The name the log must quote. It belongs to the message that declares the field, not the
        // outermost one: the ak row writes a bs.FindTaskUploadConfigResp but expects
        // pb.OSSEntry.ak. Map values appear under the generated entry type, here KeyEntry.
        const char* name;
        // Casts the message to a concrete class without a check, so it has to match the type of
        // the same row.
        std::function<void(Message*)> fill;
        const char* type;
    };
    // The byte FF occurs nowhere in valid UTF-8, so a string of just this byte is enough.
    const std::string bad = "\xFF";
    const Case cases[] = {
        {"bs.LoginReq.user", [&](Message* m) { static_cast<bs::LoginReq*>(m)->set_user(bad); }, "bs.LoginReq"},
        {"pb.OSSEntry.ak",
         [&](Message* m) { static_cast<bs::FindTaskUploadConfigResp*>(m)->mutable_oss_entry()->set_ak(bad); },
         "bs.FindTaskUploadConfigResp"},
        {"bs.CancelTaskSlaveReq.task_list",
         [&](Message* m) { static_cast<bs::CancelTaskSlaveReq*>(m)->add_task_list(bad); }, "bs.CancelTaskSlaveReq"},
        {"bs.SyncAssetResp.TaskAsset.TaskInfo.remark",
         [&](Message* m) {
             static_cast<bs::SyncAssetResp*>(m)->mutable_task_asset()->add_add_task_list()->set_remark(bad);
         },
         "bs.SyncAssetResp"},
        {"bs.FindTaskSlaveResultResp.KeyEntry.value",
         [&](Message* m) { (*static_cast<bs::FindTaskSlaveResultResp*>(m)->mutable_key())["k"] = bad; },
         "bs.FindTaskSlaveResultResp"},
        {"bs.FindRenderConfigResp.Software.Plugin.Version.display_name",
         [&](Message* m) {
             static_cast<bs::FindRenderConfigResp*>(m)
                 ->add_software_list()
                 ->add_plugin_list()
                 ->add_version_list()
                 ->set_display_name(bad);
         },
         "bs.FindRenderConfigResp"},
        {"bs.UserConfig.bind_cluster_ip",
         [&](Message* m) { static_cast<bs::UserConfig*>(m)->set_bind_cluster_ip(bad); }, "bs.UserConfig"},
    };
    for (const auto& c : cases) {
        auto message = NewMessage(c.type);
        c.fill(message.get());
        // Created anew for each case, which empties the list, so the two lines counted below come
        // from this case alone.
        RuntimeLog log;
        // Writing succeeds and only logs; reading the same bytes fails and logs.
        const std::string bytes = message->SerializeAsString();
        EXPECT_NE(bytes.find(bad), std::string::npos) << c.name;
        auto copy = NewMessage(c.type);
        EXPECT_FALSE(copy->ParseFromString(bytes)) << c.name;
        // One line from writing and one from reading, in that order. Asserted because both are
        // indexed next.
        ASSERT_EQ(RuntimeLog::Lines().size(), 2u) << c.name;
        // The quotes are part of the search, so a longer field name that merely contains this one
        // does not match.
        EXPECT_NE(RuntimeLog::Lines()[0].find("'" + std::string(c.name) + "'"), std::string::npos)
            << RuntimeLog::Lines()[0];
        EXPECT_NE(RuntimeLog::Lines()[0].find("serializing"), std::string::npos) << RuntimeLog::Lines()[0];
        EXPECT_NE(RuntimeLog::Lines()[1].find("'" + std::string(c.name) + "'"), std::string::npos)
            << RuntimeLog::Lines()[1];
        EXPECT_NE(RuntimeLog::Lines()[1].find("parsing"), std::string::npos) << RuntimeLog::Lines()[1];
    }
}

TEST(VendrelWire, UnknownFieldsTravelWithCopiesAndLeaveWithClear)
{
    bs::SyncAssetResp_TaskAsset task;
    // 28 is field 5 as a varint, a number this message does not define, so the value 7 is held as
    // unknown data.
    ASSERT_TRUE(task.ParseFromString(Bytes("28 07")));
    bs::SyncAssetResp_TaskAsset copy;
    copy.CopyFrom(task);
    EXPECT_EQ(Hex(copy.SerializeAsString()), "28 07");
    // CopyFrom clears its target before merging, so copying a message onto itself has to be
    // detected or the data would be lost.
    copy.CopyFrom(copy);
    EXPECT_EQ(Hex(copy.SerializeAsString()), "28 07");
    copy.Clear();
    // A size of zero shows that Clear() drops the unknown data along with the known fields.
    EXPECT_EQ(copy.ByteSizeLong(), 0u);
}

} // namespace
