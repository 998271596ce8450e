// Wire vectors of the lite classes, and the edges of reading them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bs.pb.h"
#include "protocol_test_kit.h"

namespace {

using ProtocolTestKit::Bytes;
using ProtocolTestKit::Hex;
using ProtocolTestKit::Vector;

// Each case pairs a lambda that fills and serializes a message with its expected bytes in hex. A
// field opens with a tag, the field number times 8 plus the wire type: 0 for varint, 2 for
// length-delimited, 5 for 32-bit.
TEST(OstrickWire, VectorsMatch)
{
    const Vector vectors[] = {
        {"packed plug-in ids in CreateRenderConfigRequest",
         [] {
             // Tag 32 is field 6 with wire type 2, so one record of 3 bytes holds both ids. 300
             // needs two varint bytes: its low seven bits 2C with the continuation bit give AC,
             // and the remaining 2 follows.
             pb::CreateRenderConfigRequest m;
             m.add_plugins(7);
             m.add_plugins(300);
             return m.SerializeAsString();
         },
         "32 03 07 AC 02"},
        {"packed plug-in ids in ModifyRenderConfigRequest",
         [] {
             // The ids are field 5 here (tag 2A), the number that SoftwareID has in the create
             // request, so the two requests are not interchangeable on the wire.
             pb::ModifyRenderConfigRequest m;
             m.add_plugins(7);
             m.add_plugins(300);
             return m.SerializeAsString();
         },
         "2A 03 07 AC 02"},
        {"SoftwareID is field 5 in CreateRenderConfigRequest",
         [] {
             pb::CreateRenderConfigRequest m;
             m.set_softwareid(12);
             return m.SerializeAsString();
         },
         "28 0C"},
        {"SoftwareID is field 7 in ModifyRenderConfigRequest",
         [] {
             pb::ModifyRenderConfigRequest m;
             m.set_softwareid(12);
             return m.SerializeAsString();
         },
         "38 0C"},
        {"a negative plug-in id takes ten bytes",
         [] {
             // The id is sign-extended to 64 bits before encoding, and 64 bits in groups of seven
             // fill ten bytes, hence the length 0A.
             pb::CreateRenderConfigRequest m;
             m.add_plugins(-1);
             return m.SerializeAsString();
         },
         "32 0A FF FF FF FF FF FF FF FF FF 01"},
        {"Basic of DeleteTaskResponse is field 2",
         [] {
             pb::DeleteTaskResponse m;
             m.mutable_basic()->set_ok(true);
             return m.SerializeAsString();
         },
         "12 02 08 01"},
        {"AppType Max and other zeros are absent",
         [] {
             // Max has the number 0, and a plain scalar equal to zero is not serialized, so the
             // reader cannot tell it from a field that was not set.
             pb::FindTaskUploadConfigRequest m;
             m.set_apptype(pb::Max);
             m.set_sourcepackagesize(0);
             return m.SerializeAsString();
         },
         ""},
        {"AppType Maya",
         [] {
             pb::FindTaskUploadConfigRequest m;
             m.set_apptype(pb::Maya);
             return m.SerializeAsString();
         },
         "20 03"},
        {"-0.0 is written, +0.0 is not",
         [] {
             // Only the all-zero bit pattern counts as the default. -0.0 has its sign bit set,
             // which lands in the last byte (80) because the four bytes are little-endian.
             pb::BasicAsset m;
             m.set_balance(-0.0f);
             m.set_realtimebalance(0.0f);
             return m.SerializeAsString();
         },
         "1D 00 00 00 80"},
        {"a set but empty Assets is a zero-length record",
         [] {
             // Calling the mutable accessor alone marks the sub-message as present, even though
             // nothing is written into it.
             pb::SyncAssetsResponse m;
             m.mutable_assets();
             return m.SerializeAsString();
         },
         "12 00"},
        {"a map entry with empty key and value writes both",
         [] {
             pb::Assets m;
             (*m.mutable_taskassets())[""];
             return m.SerializeAsString();
         },
         "32 04 0A 00 12 00"},
        {"an empty MAC is absent",
         [] {
             pb::LoginRequest m;
             m.set_clientversion("6.0.2.4");
             return m.SerializeAsString();
         },
         "22 07 36 2E 30 2E 32 2E 34"},
        {"empty elements of a repeated string are written",
         [] {
             // Elements of a repeated field carry no default to leave out; dropping empty ones
             // would change the count the reader sees.
             pb::UserCloneTaskRequest m;
             m.add_renderconfigjsonlist("");
             m.add_renderconfigjsonlist("");
             return m.SerializeAsString();
         },
         "2A 00 2A 00"},
        {"a negative int32 takes ten bytes",
         [] {
             pb::ClientTaskEntry m;
             m.set_renderwidth(-1);
             return m.SerializeAsString();
         },
         "50 FF FF FF FF FF FF FF FF FF 01"},
        {"the request head and a clone order",
         [] {
             pb::UserCloneTaskRequest m;
             m.set_userid(300);
             m.set_sessiontoken("t");
             m.set_taskid("a");
             m.set_nodetype(pb::CPU_T096_G064_D256);
             return m.SerializeAsString();
         },
         "08 AC 02 12 01 74 1A 01 61 20 14"},
        {"fields in increasing number",
         [] {
             // The setters run out of order on purpose: output follows the field numbers 1, 6 and
             // 30. Field 30 gives the tag 30 * 8 = 240, past the 127 that one varint byte can
             // hold, so the tag itself takes two bytes, F0 01.
             pb::ClientTaskEntry m;
             m.set_maxmemoryprecent(1);
             m.set_taskid("x");
             m.set_createat(1700000000);
             return m.SerializeAsString();
         },
         "0A 01 78 30 80 E2 CF AA 06 F0 01 01"},
    };
    // EXPECT rather than ASSERT lets the remaining vectors run after a mismatch, and the name
    // tells which one differed.
    for (const Vector& vector : vectors)
        EXPECT_EQ(Hex(vector.encode()), vector.hex) << vector.name;
}

TEST(OstrickWire, UnpackedPluginIdsReadLikePacked)
{
    // Tag 30 is field 6 as a plain varint, repeated before each id. A parser has to accept both
    // layouts, whichever one it writes itself.
    pb::CreateRenderConfigRequest create;
    ASSERT_TRUE(create.ParseFromString(Bytes("30 07 30 AC 02")));
    ASSERT_EQ(create.plugins_size(), 2);
    EXPECT_EQ(create.plugins(0), 7);
    EXPECT_EQ(create.plugins(1), 300);

    pb::ModifyRenderConfigRequest modify;
    ASSERT_TRUE(modify.ParseFromString(Bytes("28 07 28 AC 02")));
    ASSERT_EQ(modify.plugins_size(), 2);
    EXPECT_EQ(modify.plugins(1), 300);
}

TEST(OstrickWire, BasicInFieldOneOfDeleteTaskResponseIsUnknown)
{
    // Tag 0A is field 1, while this response has its Basic in field 2. The parse still succeeds,
    // so a wrong field number shows up only as a missing Basic.
    pb::DeleteTaskResponse reply;
    ASSERT_TRUE(reply.ParseFromString(Bytes("0A 02 08 01")));
    EXPECT_FALSE(reply.has_basic());
    EXPECT_FALSE(reply.basic().ok());
    // Kept as an unknown field and written back behind the known ones.
    reply.mutable_basic()->set_msg("m");
    // The first five bytes are Basic with Msg "m" (12 01 6D); the last four are the unread input,
    // byte for byte.
    EXPECT_EQ(Hex(reply.SerializeAsString()), "12 03 12 01 6D 0A 02 08 01");
}

TEST(OstrickWire, WrongWireTypeIsKeptAsUnknown)
{
    // TaskID (field 1, a string) arrives as a varint.
    pb::ClientTaskEntry entry;
    // A tag whose wire type does not fit the field is no parse error, so success here does not
    // mean that TaskID was filled.
    ASSERT_TRUE(entry.ParseFromString(Bytes("08 05 10 01")));
    EXPECT_TRUE(entry.taskid().empty());
    // Known fields are written before unknown ones, so the unchanged order shows that field 2 was
    // not taken as a varint either.
    EXPECT_EQ(Hex(entry.SerializeAsString()), "08 05 10 01");
}

TEST(OstrickWire, InvalidUtf8FailsTheParseButIsWrittenUnchanged)
{
    pb::ClientTaskEntry entry;
    // C3 announces a two-byte character, but 28 is not a continuation byte, so the string check
    // rejects the message.
    EXPECT_FALSE(entry.ParseFromString(Bytes("0A 02 C3 28")));

    pb::Assets assets;
    EXPECT_FALSE(assets.ParseFromString(Bytes("32 04 0A 02 C3 28"))) << "an invalid map key";

    pb::ClientTaskEntry sent;
    // Neither the setter nor serialization stops bad text, so a sender can produce bytes that the
    // receiving side refuses to parse.
    sent.set_taskid(Bytes("C3 28"));
    EXPECT_EQ(Hex(sent.SerializeAsString()), "0A 02 C3 28");
}

TEST(OstrickWire, RepeatedMapKeyKeepsTheLaterValue)
{
    // Two entries under "k": TaskID "a", then TaskID "b".
    pb::Assets assets;
    // Each entry is 8 bytes long: the key "k" (0A 01 6B), then a 3-byte value that holds the
    // TaskID.
    ASSERT_TRUE(assets.ParseFromString(Bytes("32 08 0A 01 6B 12 03 0A 01 61 32 08 0A 01 6B 12 03 0A 01 62")));
    ASSERT_EQ(assets.taskassets_size(), 1);
    EXPECT_EQ(assets.taskassets().at("k").taskid(), "b");

    // An entry without key and value has the empty key and an empty entry.
    pb::Assets bare;
    ASSERT_TRUE(bare.ParseFromString(Bytes("32 00")));
    ASSERT_EQ(bare.taskassets_size(), 1);
    EXPECT_EQ(bare.taskassets().at("").ByteSizeLong(), 0u);
}

TEST(OstrickWire, OpenEnumsKeepUnlistedNumbers)
{
    pb::ClientTaskEntry entry;
    ASSERT_TRUE(entry.ParseFromString(Bytes("28 5F 60 07")));
    // 28 5F is field 5 with 95, and 60 07 is field 12 with 7. Code that switches on these enums
    // must therefore expect numbers outside the listed ones.
    EXPECT_EQ(static_cast<int>(entry.status()), 95);
    EXPECT_EQ(static_cast<int>(entry.nodetype()), 7);
    EXPECT_FALSE(pb::TaskStatus_IsValid(95));
    EXPECT_FALSE(pb::NodeType_IsValid(7));
    EXPECT_TRUE(pb::NodeType_IsValid(103));
    EXPECT_EQ(Hex(entry.SerializeAsString()), "28 5F 60 07");
}

TEST(OstrickWire, SubMessagesMergeAndScalarsTakeTheLastValue)
{
    // Two Assets records merge; UserID occurs twice and keeps the later value.
    pb::SyncAssetsResponse reply;
    // The first Assets record carries only the key "a" and the second only the dirty flag; both
    // survive in one message. The trailing tag 18 is WaitSeconds, sent as 5 and then 6.
    ASSERT_TRUE(reply.ParseFromString(Bytes("12 03 0A 01 61 12 02 10 01 18 05 18 06")));
    EXPECT_EQ(reply.assets().basicassetkey(), "a");
    EXPECT_TRUE(reply.assets().basicassetdirty());
    EXPECT_EQ(reply.waitseconds(), 6u);
}

TEST(OstrickWire, AbsentBasicReadsAsRefusal)
{
    pb::LoginResponse reply;
    // Zero bytes are a valid message with every field at its default, so a successful parse alone
    // says nothing about whether the login was accepted.
    ASSERT_TRUE(reply.ParseFromString(std::string()));
    EXPECT_FALSE(reply.has_basic());
    // Reading an absent Basic yields the default instance, whose Ok is false, so a caller that
    // checks only Ok needs no separate presence test.
    EXPECT_FALSE(reply.basic().ok());
    EXPECT_TRUE(reply.basic().msg().empty());
}

} // namespace
