// The three protocol files against the schema written out by hand, through a
// descriptor set made for the tests (the lite classes have no descriptors).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include "protocol_test_kit.h"

namespace {

// One line stands for one enum, message or service, with a field's number after the equals sign
// and its type after that. A map field is written as map<int32,...>, although its descriptor is a
// repeated field of a nested entry message, and pb.OssAreaReq ends at the colon because it has no
// fields. Spellings such as ALIYUN_BEIIJNG and IAMGETYPE_CUSTOM are part of the contract, since
// the generated C++ names follow them. The numbers fix the bytes on the wire:
// RebootNodeReq.taskIds=2 as a string gives the tag 2*8+2 = 0x12. A new field or enum value
// changes this table and the file size expected further down.
const char* const kSchema = R"(
enum pb.OssArea: OSSAREACODE_UNKNOWN=0 ALIYUN_SHANGHAI=1 ALIYUN_BEIIJNG=2 ALIYUN_WULANCHABU=3 VOLCENGINE_SHANGHAI=20 VOLCENGINE_BEIJING=21 TENCENT_BEIJING=30 TENCENT_SHANGHAI=31 TENCENT_NANJING=32 TENCENT_GUANGZHOU=33 TENCENT_CHENGDU=34 WANGSU_SOUTHWEST_8=40 WANGSU_SOUTHWEST_9=41 WANGSU_SOUTHWEST_10=42
enum pb.NodeType: NODETYPE_UNKNOWN=0 CPU_ALIYUN_ECS_G7A_4XLARGE=1 CPU_ALIYUN_ECS_G8A_16XLARGE=10 CPU_ALIYUN_ECS_G8A_32XLARGE=11 CPU_TENCENT_CVM_SA4_48XLARGE384=20 CPU_TENCENT_LH_BUNDLE_STARTER_MC_MED8_01=21 CPU_TENCENT_CVM_RS3t_20XLARGE320=22 GPU_ALIYUN_ECS_GN6T_4XLARGE=100 GPU_ALIYUN_ECS_GN6T_6XLARGE=101 GPU_ALIYUN_ECS_GN6T_12XLARGE=102 GPU_ALIYUN_ECS_GN6T_24XLARGE=103 GPU_3090_X1=104 GPU_3090_X2=105 GPU_ALIYUN_ECS_GN8IS_4XLARGE=106 GPU_ALIYUN_ECS_GN8IS_2x_8XLARGE=107 GPU_ALIYUN_ECS_GN8IS_4x_16XLARGE=108 GPU_ALIYUN_ECS_GN8IS_8x_32XLARGE=109 GPU_WANGSU_ECS_VGPU1R409=110 GPU_WANGSU_ECS_VGPU2R409=111 GPU_VOLCENGINE_GNI3CL_5XLARGE=112 GPU_VOLCENGINE_GNI3CL_11XLARGE=113 GPU_VOLCENGINE_GNI3CL_22XLARGE=114 GPU_VOLCENGINE_GNI3CL_44XLARGE=115
enum pb.HardwareType: HARDWARE_TYPE_UNKNOWN=0 CPU=1 GPU=2
enum pb.SystemDiskSize: SystemDiskSize_UNKNOWN=0 SystemDiskSize_100G=1 SystemDiskSize_256G=2 SystemDiskSize_500G=3 SystemDiskSize_1000G=4 SystemDiskSize_1500G=5 SystemDiskSize_2000G=6
enum pb.TaskStatus: TaskStatusIdle=0 TaskStatusInit=1 TaskStatusCreating=10 TaskStatusFailed=11 TaskStatusRunning=20 TaskStatusFinished=30
enum pb.ImageType: IAMGETYPE_CUSTOM=0 IMAGETYPE_SYSTEM=1

message pb.BasicResp: ok=1 bool; msg=2 string
message pb.ClientAsset: userAsset=1 pb.UserAsset; taskAsset=2 pb.TaskAsset
message pb.UserAsset: isDirty=1 bool; userInfo=2 pb.UserInfo
message pb.TaskAsset: append=1 repeated pb.TaskInfo; delete=2 repeated pb.TaskInfo
message pb.OssAreaDesc: ossArea=1 pb.OssArea; title=2 string
message pb.OssConfig: ak=1 string; sk=2 string; endpoint=3 string; region=4 string; bucket=5 string; disableSSL=6 bool; s3ForcePathStyle=7 bool; uploadPrefix=8 string
message pb.TaskInfo: title=1 string; taskId=2 string; nodeType=3 pb.NodeType; status=4 pb.TaskStatus; publicIp=5 string; password=6 string; createTime=7 int64; startTime=8 int64; endTime=9 int64; consume=10 float; nodeTypeTitle=11 string; ossArea=12 pb.OssArea
message pb.UserInfo: id=1 int32; nickname=2 string; mobile=3 string; avatar=4 string; balance=5 float
message pb.UserRights: cloudImageEnabled=1 bool; clientDownloadSize=2 int64; clientDownloadSizeQuota=3 int64; userRightsOss=4 map<int32,pb.userRightsOss>
message pb.userRightsOss: storageSize=1 int64; storageSizeQuota=2 int64

message pb.EchoReq: msg=1 string
message pb.EchoResp: msg=1 string
message pb.SignInReq: mobile=1 string; password=2 string; isInternal=3 bool; wechatOpenId=4 string
message pb.SignInResp: basic=1 pb.BasicResp; token=2 string; areaList=3 repeated pb.OssAreaDesc; ossConfig=4 map<int32,pb.OssConfig>; clientAsset=5 pb.ClientAsset; userRights=6 pb.UserRights
message pb.SignOutReq: userId=1 int32
message pb.SignOutResp: basic=1 pb.BasicResp
message pb.RefreshUserReq: userId=1 int32
message pb.RefreshUserResp: basic=1 pb.BasicResp
message pb.OssAreaReq:
message pb.OssAreaResp: basic=1 pb.BasicResp; areaList=2 repeated pb.OssAreaDesc
message pb.NodeTypeReq: userId=1 int32; ossArea=2 pb.OssArea
message pb.NodeTypeResp: basic=1 pb.BasicResp; nodeTypeDesc=2 repeated pb.NodeTypeDesc; SystemDiskSizeDesc=3 repeated pb.SystemDiskSizeDesc; imageDesc=4 repeated pb.ImageDesc
message pb.NodeTypeDesc: nodeType=1 pb.NodeType; title=2 string; desc=3 string; price=4 float; postPaid=5 bool; customPrepaidHours=6 bool; prepaidDesc=7 repeated pb.prepaidDesc; userDiscount=8 int32; hardwareType=9 pb.HardwareType
message pb.SystemDiskSizeDesc: systemDiskSize=1 pb.SystemDiskSize; desc=2 string; price=3 float; size=4 int32
message pb.ImageDesc: title=1 string; imageId=2 string; imageSize=3 int32; price=4 float
message pb.prepaidDesc: hours=1 int32; discount=2 int32
message pb.ListNodesReq: userId=1 int32; ossArea=2 pb.OssArea; hardwareType=3 pb.HardwareType
message pb.ListNodesResp: basic=1 pb.BasicResp; nodeType=2 repeated pb.NodeTypeDesc; systemDiskSize=3 repeated pb.SystemDiskSizeDesc
message pb.CreateNodeReq: userId=1 int32; nodeConfig=2 pb.NodeConfig
message pb.NodeConfig: ossArea=1 pb.OssArea; title=2 string; nodeType=3 pb.NodeType; systemDiskSize=4 pb.SystemDiskSize; count=5 int32; imageId=6 string; PrepaidHours=7 int32; imageTitle=8 string
message pb.CreateNodeResp: basic=1 pb.BasicResp
message pb.RunNodeReq: userId=1 int32; title=2 string; ossArea=3 pb.OssArea; nodeType=4 pb.NodeType; systemDiskSize=5 pb.SystemDiskSize; imageId=6 string; prepaidHours=7 int32; count=8 int32
message pb.RunNodeResp: basic=1 pb.BasicResp
message pb.DeleteNodeReq: userId=1 int32; taskId=2 string; message=3 string
message pb.DeleteNodeResp: basic=1 pb.BasicResp
message pb.RebootNodeReq: userId=1 int32; taskIds=2 repeated string
message pb.RebootNodeResp: basic=1 pb.BasicResp
message pb.CreateImageReq: userId=1 int32; taskId=2 string; title=3 string
message pb.CreateImageResp: basic=1 pb.BasicResp
message pb.DeleteImageReq: userId=1 int32; imageId=2 string
message pb.DeleteImageResp: basic=1 pb.BasicResp
message pb.ListImageReq: userId=1 int32; ossArea=2 pb.OssArea; imageType=3 pb.ImageType
message pb.ListImageResp: basic=1 pb.BasicResp; imageInfo=2 repeated pb.ImageInfo
message pb.ImageInfo: title=1 string; useable=2 bool; imageId=3 string; createTime=4 int64; imageSize=5 int32; price=6 float; expireTime=7 int64; ownerName=8 string
message pb.ClientAssetReq: userId=1 int32
message pb.ClientAssetResp: basic=1 pb.BasicResp; clientAsset=2 pb.ClientAsset
message pb.CloudImageEnableReq: userId=1 int32
message pb.CloudImageEnableResp: basic=1 pb.BasicResp; userRights=2 pb.UserRights
message pb.AddClientDownloadSizeReq: userId=1 int32; size=2 int64
message pb.AddClientDownloadSizeResp: basic=1 pb.BasicResp; userRights=2 pb.UserRights
message pb.UpdateUserRightsOssReq: userId=1 int32; ossArea=2 pb.OssArea; storageSize=3 int64
message pb.UpdateUserRightsOssResp: basic=1 pb.BasicResp; userRights=2 pb.UserRights
message pb.ListAppsReq: page=1 int32; pageSize=2 int32; title=3 string
message pb.ListAppsResp: basic=1 pb.BasicResp; page=2 int32; pageSize=3 int32; total=4 int64; appInfo=5 repeated pb.AppInfo
message pb.AppInfo: title=1 string; iconKey=2 string; zipKey=3 string; exeTitle=4 string

service pb.bs: Echo(pb.EchoReq)->pb.EchoResp; SignIn(pb.SignInReq)->pb.SignInResp; SignOut(pb.SignOutReq)->pb.SignOutResp; RefreshUser(pb.RefreshUserReq)->pb.RefreshUserResp; OssArea(pb.OssAreaReq)->pb.OssAreaResp; NodeType(pb.NodeTypeReq)->pb.NodeTypeResp; ListNodes(pb.ListNodesReq)->pb.ListNodesResp; CreateNode(pb.CreateNodeReq)->pb.CreateNodeResp; RunNode(pb.RunNodeReq)->pb.RunNodeResp; DeleteNode(pb.DeleteNodeReq)->pb.DeleteNodeResp; RebootNode(pb.RebootNodeReq)->pb.RebootNodeResp; CreateImage(pb.CreateImageReq)->pb.CreateImageResp; DeleteImage(pb.DeleteImageReq)->pb.DeleteImageResp; ListImage(pb.ListImageReq)->pb.ListImageResp; ClientAsset(pb.ClientAssetReq)->pb.ClientAssetResp; CloudImageEnable(pb.CloudImageEnableReq)->pb.CloudImageEnableResp; AddClientDownloadSize(pb.AddClientDownloadSizeReq)->pb.AddClientDownloadSizeResp; UpdateUserRightsOss(pb.UpdateUserRightsOssReq)->pb.UpdateUserRightsOssResp; ListApps(pb.ListAppsReq)->pb.ListAppsResp
)";

// Loads the descriptor set once for the suite and builds its files into a pool that the tests
// query by name. The tests share both objects, so a test must leave them as it found them.
class PalumoSchema : public ::testing::Test {
protected:
    // gtest runs this once before the first test of the suite, without a fixture object, hence the
    // static members. An ASSERT macro returns from the function it stands in, so no file is built
    // when the parse fails.
    static void SetUpTestSuite()
    {
        // Binary mode matters where text mode translates line ends: a serialised set can hold
        // those byte values anywhere, for instance as a length of 10 or 13.
        std::ifstream in(PALUMO_DESCRIPTOR_SET, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        ASSERT_TRUE(set_.ParseFromString(bytes.str())) << PALUMO_DESCRIPTOR_SET;
        // BuildFile needs the imports of a file to be in the pool already and returns null when
        // one is missing. The set must therefore list enum.proto before struct.proto, and both
        // before bs.proto.
        for (const auto& file : set_.file())
            ASSERT_NE(pool_.BuildFile(file), nullptr) << file.name();
    }

    // The raw set is kept beside the pool because the size test serialises the files again. The
    // pool owns the descriptors it hands out, so the pointers the tests get from it are good for
    // as long as the pool lives and must not be deleted.
    static google::protobuf::FileDescriptorSet set_;
    static google::protobuf::DescriptorPool pool_;
};

google::protobuf::FileDescriptorSet PalumoSchema::set_;
google::protobuf::DescriptorPool PalumoSchema::pool_;

TEST_F(PalumoSchema, MatchesTheGoldenTable)
{
    // The file names go in dependency order, which is also the order of the table: the enums, the
    // shared messages, then the requests and replies with their service.
    ProtocolTestKit::ExpectGoldenTable(pool_, {"enum.proto", "struct.proto", "bs.proto"}, kSchema);
}

// Descriptors keep the declaration order of the .proto source, so positions can be pinned by
// index.
TEST_F(PalumoSchema, FilesHaveTheirFrameAndOrder)
{
    // firstMessages is a prefix of the declaration order and messages is the full count, so a long
    // file needs just its opening names: bs.proto lists 5 of 45.
    struct Frame {
        const char* name;
        std::vector<std::string> imports;
        std::vector<std::string> firstMessages;
        int messages;
    };
    const Frame frames[] = {
        {"enum.proto", {}, {}, 0},
        {"struct.proto",
         {"enum.proto"},
         {"BasicResp", "ClientAsset", "UserAsset", "TaskAsset", "OssAreaDesc", "OssConfig", "TaskInfo", "UserInfo",
          "UserRights", "userRightsOss"},
         10},
        {"bs.proto",
         {"struct.proto", "enum.proto"},
         {"EchoReq", "EchoResp", "SignInReq", "SignInResp", "SignOutReq"},
         45},
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.name);
        const auto* file = pool_.FindFileByName(frame.name);
        ASSERT_NE(file, nullptr);
        ProtocolTestKit::ExpectFileFrame(*file, frame.imports);
        // Fatal, because message_type() must not be asked for an index past the end. With the
        // count confirmed the loop below stays in range: 10 names of 10 for struct.proto, 5 of 45
        // for bs.proto.
        ASSERT_EQ(file->message_type_count(), frame.messages);
        for (std::size_t i = 0; i < frame.firstMessages.size(); ++i)
            EXPECT_EQ(file->message_type(static_cast<int>(i))->name(), frame.firstMessages[i]);
    }
    // No null check is needed here or for bs.proto below: the loop has looked up the same names,
    // and its ASSERT_NE would have ended the test.
    const auto* enums = pool_.FindFileByName("enum.proto");
    const char* const order[] = {"OssArea", "NodeType", "HardwareType", "SystemDiskSize", "TaskStatus", "ImageType"};
    ASSERT_EQ(enums->enum_type_count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(enums->enum_type(i)->name(), order[i]);
    const auto* bs = pool_.FindFileByName("bs.proto");
    // Index 44 is the last of the 45 messages, so together with the count and the first five names
    // this holds both ends of the file in place.
    EXPECT_EQ(bs->message_type(44)->name(), "AppInfo");
    // For a map field protoc adds a nested message named after the field in camel case plus Entry:
    // ossConfig in SignInResp gives OssConfigEntry. The map_entry option is what tells it from a
    // nested message written by hand.
    const auto* entry = pool_.FindMessageTypeByName("pb.SignInResp.OssConfigEntry");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->options().map_entry());
    // userRightsOss likewise becomes UserRightsOssEntry inside UserRights. It is not the top-level
    // message pb.userRightsOss, which is the value type of that map.
    EXPECT_NE(pool_.FindMessageTypeByName("pb.UserRights.UserRightsOssEntry"), nullptr);
}

TEST_F(PalumoSchema, SerializedFilesHaveTheirKnownSizes)
{
    // Without the lite option and the JSON names that protoc adds to a set,
    // the three files serialise to exactly these sizes.
    const std::map<std::string, std::size_t> sizes = {{"enum.proto", 1600}, {"struct.proto", 1176}, {"bs.proto", 4889}};
    // Taken by value: the edits below work on a copy, and the shared set_ stays as loaded for the
    // other tests, in whatever order they run.
    for (auto file : set_.file()) {
        // The option takes two bytes, its tag and the enum value. The options message itself
        // remains set, so even when nothing else is in it, its own tag and zero length still count
        // towards the size.
        file.mutable_options()->clear_optimize_for();
        // A JSON name costs its tag, its length and its text: for msg that is 1 + 1 + 3 = 5 bytes.
        // A field passed over here would add that much, and could widen the length prefixes around
        // it as well.
        for (auto& message : *file.mutable_message_type()) {
            for (auto& field : *message.mutable_field())
                field.clear_json_name();
            // The nested messages are the entries of the map fields, whose key and value fields
            // have JSON names too. One level is enough, as a map entry has no messages nested in
            // it.
            for (auto& nested : *message.mutable_nested_type())
                for (auto& field : *nested.mutable_field())
                    field.clear_json_name();
        }
        // at() throws for a name that is not in the map, so an additional file in the set fails
        // the test instead of going unmeasured.
        EXPECT_EQ(file.ByteSizeLong(), sizes.at(file.name())) << file.name();
    }
}

} // namespace
