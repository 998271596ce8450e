// Wire vectors, open enums and the value semantics of the lite classes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "bs.pb.h"
#include "protocol_test_kit.h"

namespace {

using ProtocolTestKit::Bytes;
using ProtocolTestKit::Hex;
using ProtocolTestKit::Vector;

TEST(PalumoWire, VectorsMatch)
{
    const Vector vectors[] = {
        {"price -0.0 is written",
         [] {
             // Presence of a plain proto3 float goes by its bits, not by comparing with zero:
             // -0.0f is 0x80000000, so it is written. The tag is 4*8+5 = 0x25, followed by the
             // four bytes in little-endian order.
             pb::NodeTypeDesc m;
             m.set_price(-0.0f);
             return m.SerializeAsString();
         },
         "25 00 00 00 80"},
        {"price +0.0 is not",
         [] {
             pb::NodeTypeDesc m;
             m.set_price(0.0f);
             return m.SerializeAsString();
         },
         ""},
        {"userId -1 takes ten bytes",
         [] {
             // An int32 is sign-extended to 64 bits before it is encoded, and 64 bits in groups of
             // seven need ten bytes.
             pb::RebootNodeReq m;
             m.set_userid(-1);
             return m.SerializeAsString();
         },
         "08 FF FF FF FF FF FF FF FF FF 01"},
        {"an empty task id is still an element",
         [] {
             // Elements of a repeated field have no default that is left out: tag 0x12, length 0.
             // Dropping it would change the element count.
             pb::RebootNodeReq m;
             m.add_taskids("");
             return m.SerializeAsString();
         },
         "12 00"},
        {"an empty basic object",
         [] {
             pb::SignInResp m;
             m.mutable_basic();
             return m.SerializeAsString();
         },
         "0A 00"},
        {"no basic object", [] { return pb::SignInResp().SerializeAsString(); }, ""},
        {"map key 0 with an empty value writes both",
         [] {
             // operator[] inserts the missing key. The entry has tag 0x22 and length 4, with key 0
             // as 08 00 and the empty OssConfig as 12 00; plain fields would leave such defaults
             // out.
             pb::SignInResp m;
             (*m.mutable_ossconfig())[0];
             return m.SerializeAsString();
         },
         "22 04 08 00 12 00"},
        {"a negative enum number takes ten bytes",
         [] {
             pb::TaskInfo m;
             m.set_status(static_cast<pb::TaskStatus>(-2));
             return m.SerializeAsString();
         },
         "20 FE FF FF FF FF FF FF FF FF 01"},
        {"ClientAssetReq goes out empty", [] { return pb::ClientAssetReq().SerializeAsString(); }, ""},
        {"consume 0 and balance 0 are absent",
         [] {
             // Both results are joined, so the empty string proves that neither message wrote
             // anything.
             pb::TaskInfo task;
             task.set_consume(0);
             pb::UserInfo user;
             user.set_balance(0);
             return task.SerializeAsString() + user.SerializeAsString();
         },
         ""},
        {"prepaidDesc sits between customPrepaidHours and userDiscount",
         [] {
             // The setters run out of order, yet the output follows the field numbers: 6 as 30 01,
             // 7 as 3A 02 08 18 (24 hours), 8 as 40 64 (100).
             pb::NodeTypeDesc m;
             m.set_userdiscount(100);
             m.add_prepaiddesc()->set_hours(24);
             m.set_customprepaidhours(true);
             return m.SerializeAsString();
         },
         "30 01 3A 02 08 18 40 64"},
        {"a run order",
         [] {
             // The title takes nine bytes, three for one character. Fields 6 and 7, imageId and
             // prepaidHours, are unset and leave no trace between 28 02 and 40 02.
             pb::RunNodeReq m;
             m.set_userid(5);
             m.set_title("未命名");
             m.set_ossarea(pb::ALIYUN_BEIIJNG);
             m.set_nodetype(pb::GPU_3090_X1);
             m.set_systemdisksize(pb::SystemDiskSize_256G);
             m.set_count(2);
             return m.SerializeAsString();
         },
         "08 05 12 09 E6 9C AA E5 91 BD E5 90 8D 18 02 20 68 28 02 40 02"},
    };
    for (const Vector& vector : vectors)
        EXPECT_EQ(Hex(vector.encode()), vector.hex) << vector.name;
}

TEST(PalumoWire, EnumValidityTestsAcceptExactlyTheDeclaredNumbers)
{
    struct Case {
        std::function<bool(int)> isValid;
        std::vector<int> valid;
        std::vector<int> invalid;
    };
    // The lists take the ends of the declared runs and the numbers just outside them, such as 19
    // and 22 around 20 and 21, not the full range. A new enum value may have to move from invalid
    // to valid.
    const Case cases[] = {
        {pb::OssArea_IsValid, {0, 1, 2, 3, 20, 21, 30, 34, 40, 42}, {-1, 4, 19, 22, 35, 39, 43}},
        {pb::NodeType_IsValid, {0, 1, 10, 11, 20, 21, 22, 100, 115}, {-1, 2, 12, 23, 99, 116}},
        {pb::HardwareType_IsValid, {0, 1, 2}, {-1, 3}},
        {pb::SystemDiskSize_IsValid, {0, 6}, {-1, 7}},
        {pb::TaskStatus_IsValid, {0, 1, 10, 11, 20, 30}, {-1, 2, 12, 21, 29, 31}},
        {pb::ImageType_IsValid, {0, 1}, {-1, 2}},
    };
    for (const Case& c : cases) {
        for (int number : c.valid)
            EXPECT_TRUE(c.isValid(number)) << number;
        for (int number : c.invalid)
            EXPECT_FALSE(c.isValid(number)) << number;
    }
}

TEST(PalumoWire, UndeclaredEnumNumbersSurviveARoundTrip)
{
    // The tags are 3*8, 4*8 and 12*8, thus 18, 20 and 60. E7 07 is 0x67 + 7*128 = 103 + 896 = 999.
    const std::string bytes = Bytes("18 74 20 1F 60 E7 07"); // nodeType 116, status 31, ossArea 999
    pb::TaskInfo task;
    ASSERT_TRUE(task.ParseFromString(bytes));
    EXPECT_EQ(static_cast<int>(task.nodetype()), 116);
    EXPECT_EQ(static_cast<int>(task.status()), 31);
    EXPECT_EQ(static_cast<int>(task.ossarea()), 999);
    // Equal bytes can be expected because the input is in field order with shortest varints. Code
    // that switches over these enums must cope with numbers that have no name.
    EXPECT_EQ(task.SerializeAsString(), bytes);

    pb::TaskInfo negative;
    ASSERT_TRUE(negative.ParseFromString(Bytes("20 FE FF FF FF FF FF FF FF FF 01")));
    EXPECT_EQ(static_cast<int>(negative.status()), -2);
}

TEST(PalumoWire, ReadingEdges)
{
    // Two ossConfig entries under key 1: the second wins.
    pb::SignInResp signIn;
    // Both entries are 22 07 with key 08 01 and a value of three bytes, the bucket "a" (61) and
    // then "b" (62).
    ASSERT_TRUE(signIn.ParseFromString(Bytes("22 07 08 01 12 03 2A 01 61 22 07 08 01 12 03 2A 01 62")));
    ASSERT_EQ(signIn.ossconfig().size(), 1u);
    EXPECT_EQ(signIn.ossconfig().at(1).bucket(), "b");

    // basic (field 1) arriving as a varint is kept and written after appInfo.
    pb::ListAppsResp apps;
    // 08 is field 1 with wire type 0, but basic needs type 2, so the pair goes to the unknown
    // fields. The rest is one appInfo with the title "x".
    ASSERT_TRUE(apps.ParseFromString(Bytes("08 01 2A 03 0A 01 78")));
    EXPECT_FALSE(apps.has_basic());
    ASSERT_EQ(apps.appinfo_size(), 1);
    EXPECT_EQ(Hex(apps.SerializeAsString()), "2A 03 0A 01 78 08 01");

    // Invalid UTF-8 fails the read; a Chinese text reads and writes back.
    pb::SignInResp badToken;
    EXPECT_FALSE(badToken.ParseFromString(Bytes("12 01 FF")));
    pb::BasicResp badMsg;
    // C3 opens a two-byte character, and 28 is not a continuation byte.
    EXPECT_FALSE(badMsg.ParseFromString(Bytes("12 02 C3 28")));
    pb::BasicResp good;
    good.set_msg("请求服务器失败: 超时");
    pb::BasicResp read;
    ASSERT_TRUE(read.ParseFromString(good.SerializeAsString()));
    EXPECT_EQ(read.SerializeAsString(), good.SerializeAsString());

    // An int32 keeps the low 32 bits of a ten-byte varint; eleven bytes fail.
    pb::UserInfo user;
    // The varint holds 0xFFFFFFFF00000005; its low half is 5.
    ASSERT_TRUE(user.ParseFromString(Bytes("08 85 80 80 80 F0 FF FF FF FF 01")));
    EXPECT_EQ(user.id(), 5);
    pb::UserInfo tooLong;
    EXPECT_FALSE(tooLong.ParseFromString(Bytes("08 80 80 80 80 80 80 80 80 80 80 01")));

    // A tag of 0 ends the read with a failure.
    pb::UserInfo zeroTag;
    EXPECT_FALSE(zeroTag.ParseFromString(Bytes("00 01")));
}

TEST(PalumoWire, MergeCopyAndClear)
{
    pb::NodeTypeDesc target;
    target.set_price(5.0f);
    pb::NodeTypeDesc positiveZero;
    positiveZero.set_price(0.0f);
    target.MergeFrom(positiveZero);
    EXPECT_EQ(target.price(), 5.0f);
    pb::NodeTypeDesc negativeZero;
    negativeZero.set_price(-0.0f);
    // Merging copies a plain field unless it holds its default. +0.0 counts as the default and
    // left 5 in place, while -0.0 has a set bit and overwrites it.
    target.MergeFrom(negativeZero);
    // signbit is needed, as -0.0f == 0.0f is true.
    EXPECT_TRUE(std::signbit(target.price()));

    pb::SignInResp into;
    (*into.mutable_ossconfig())[1].set_bucket("old");
    (*into.mutable_ossconfig())[1].set_region("r");
    (*into.mutable_ossconfig())[2].set_bucket("two");
    pb::SignInResp from;
    (*from.mutable_ossconfig())[1].set_bucket("new");
    // Map values are not merged field by field: key 1 loses its region "r", and key 2, absent from
    // the source, stays.
    into.MergeFrom(from);
    EXPECT_EQ(into.ossconfig().at(1).bucket(), "new");
    EXPECT_TRUE(into.ossconfig().at(1).region().empty()) << "the whole value is replaced";
    EXPECT_EQ(into.ossconfig().at(2).bucket(), "two");

    pb::ListImageResp three;
    for (const char* id : {"a", "b", "c"})
        three.add_imageinfo()->set_imageid(id);
    pb::ListImageResp two;
    for (const char* id : {"d", "e"})
        two.add_imageinfo()->set_imageid(id);
    three.MergeFrom(two);
    ASSERT_EQ(three.imageinfo_size(), 5);
    EXPECT_EQ(three.imageinfo(0).imageid(), "a");
    EXPECT_EQ(three.imageinfo(4).imageid(), "e");

    pb::ListImageResp copy;
    copy.add_imageinfo()->set_imageid("x");
    copy.CopyFrom(two);
    EXPECT_EQ(copy.SerializeAsString(), two.SerializeAsString());
    // CopyFrom clears its target before merging, so copying a message onto itself must be caught
    // first or both elements would be lost.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.imageinfo_size(), 2);

    copy.Clear();
    EXPECT_EQ(copy.ByteSizeLong(), 0u);
    EXPECT_TRUE(copy.SerializeAsString().empty());
}

TEST(PalumoWire, AccessorsAndDefaultInstances)
{
    pb::SignInResp reply;
    // The getter of an absent sub-message returns a shared default instance, so the chained reads
    // below need no null checks at any depth.
    EXPECT_FALSE(reply.has_basic());
    EXPECT_FALSE(reply.basic().ok());
    EXPECT_TRUE(reply.basic().msg().empty());
    EXPECT_EQ(reply.clientasset().userasset().userinfo().id(), 0);
    EXPECT_EQ(reply.clientasset().taskasset().append_size(), 0);
    // delete is a C++ keyword, so the accessor becomes delete_ and its size function has two
    // underscores.
    EXPECT_EQ(reply.clientasset().taskasset().delete__size(), 0);
    EXPECT_FALSE(reply.has_clientasset()) << "reading does not create";
    // When basic is set, release_basic() passes ownership to the caller; here there is nothing to
    // free.
    EXPECT_EQ(reply.release_basic(), nullptr);
    EXPECT_TRUE(reply.SerializeAsString().empty());

    // The first call creates the object and the second returns the same pointer, which reply owns.
    // Presence alone puts 0A 00 on the wire.
    pb::BasicResp* basic = reply.mutable_basic();
    EXPECT_EQ(reply.mutable_basic(), basic);
    EXPECT_EQ(Hex(reply.SerializeAsString()), "0A 00");

    pb::SignInResp copy(reply);
    EXPECT_FALSE(copy.has_userrights()) << "an absent sub-message stays absent";
    // The copy is deep: a change to its basic must not reach reply.
    copy.mutable_basic()->set_msg("changed");
    EXPECT_TRUE(reply.basic().msg().empty());

    pb::DeleteNodeResp left;
    left.mutable_basic()->set_msg("left");
    pb::DeleteNodeResp right;
    right.mutable_basic()->set_msg("right");
    left = std::move(right);
    EXPECT_EQ(left.basic().msg(), "right");

    pb::OssAreaResp areas;
    for (int i = 0; i < 3; ++i)
        areas.add_arealist()->set_title("t");
    // Cleared elements may be kept and handed out again by the next add, so the title is checked
    // to be empty, not "t".
    areas.clear_arealist();
    EXPECT_TRUE(areas.add_arealist()->title().empty());
    EXPECT_EQ(areas.arealist_size(), 1);

    pb::SignInResp fresh;
    EXPECT_TRUE(fresh.ossconfig().empty());
    // Unlike at(), operator[] inserts a missing key, so this read leaves one entry behind.
    EXPECT_TRUE((*fresh.mutable_ossconfig())[7].bucket().empty());
    EXPECT_EQ(fresh.ossconfig().size(), 1u);

    pb::ClientAssetResp sync;
    EXPECT_EQ(sync.clientasset().taskasset().append().size(), 0);
    pb::TaskAsset tasks;
    tasks.add_delete_()->set_taskid("gone");
    EXPECT_EQ(tasks.delete_(0).taskid(), "gone");
}

} // namespace
