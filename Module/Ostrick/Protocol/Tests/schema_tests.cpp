// The three protocol files against the schema written out by hand, through
// the descriptor set that the JSON form embeds (the lite classes have no
// descriptors of their own).
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include "Protocol/json_form.h"
#include "protocol_test_kit.h"

namespace {

const char* const kSchema = R"(
enum pb.NodeType: NodeTypeUnKnow=0 CPU_T048_G064_D256=10 CPU_T048_G128_D256=11 CPU_T096_G064_D256=20 CPU_T096_G128_D256=21 CPU_T240_G064_D256=30 CPU_T240_G128_D256=31 CPU_T480_G064_D256=40 CPU_T480_G128_D256=41 CPU_VOLCANO_G8AL_C32_G128_D256=100 CPU_VOLCANO_G8AL_C64_G256_D256=101 CPU_VOLCANO_G8AL_C16_G64_D256=102 CPU_ALIYUN_EHPC_INSTANT_C24_G96_D256=103
enum pb.AppType: Max=0 C4D=1 Blender=2 Maya=3
enum pb.RenderType: MaxVRay=0 MaxCorona=1 C4dOctane=10 C4dRedshift=11 MayaArnold=20 ModelConvertMax=1001
enum pb.TaskPriority: Lowest=0 Low=1 Medium=2 Hight=3 Highest=4
enum pb.OssService: OssServiceUnKnow=0 AliZhangJiaKou=1 AliHangzhou=2 AliShangHai=3 AliBeiJing=4 AliHeYuan=5 TencentShangHai=20 TencentBeiJing=21 VolcengineBeiJing=40 VolcengineBeiJing2=41 EdgeraySiChuan=60
enum pb.TaskStatus: Splitting=0 Submitting=1 Scheduling=10 EnvInstall=20 SourceDownloading=30 RenderOpen=40 Rendering=50 Canceling=60 InSettlement=70 SplitFailure=90 SubmitFailure=91 RenderFailure=92 RenderSuccess=100
enum pb.TaskState: StateIdle=0 StateDownloading=1 StateInQueue=10 StateDeQueue=11 StateTaskInit=20 StateEnvPrepare=30 StatePluginInstall=40 StateSceneDownload=50 StateSceneLoadStart=60 StateRendering=70 StateRenderComplete=80 StateResultUpload=90 StateRenderSuccess=100 StateRenderFailed=110
enum pb.TicketType: RechargeDeduction=0 RechargeGift=1 ConsumeDiscount=100
enum pb.TicketOrigin: RegisterGift=0 ManagerGift=1 Activity=2 LuckySpin=3
enum pb.VIPLevel: VIPLevel_UnKnow=0 Level1=1 Level2=2 Level3=3 Level4=4 Level5=5
enum pb.UserRole: PayBySelf=0 CompanyMaster=1 PayByCompany=2 PayByCompanyLimit=3
enum pb.PluginType: RenderPluginTypeUnKnow=0 Renderer=1 Plugin=2
enum pb.SyncMode: Not=0 Range=1 All=2

message pb.EchoRequest: Msg=1 string
message pb.EchoResponse: Msg=1 string
message pb.BasicResponse: Ok=1 bool; Msg=2 string
message pb.PaginationRequest: PageNumber=1 uint64; PageSize=2 uint32
message pb.PaginationResponse: PageNumber=1 uint64; PageSize=2 uint32; TotalCount=3 uint64; TotalPages=4 uint64
message pb.OssConfig: AK=1 string; SK=2 string; Endpoint=3 string; Region=4 string; Bucket=5 string; DisableSSL=6 bool; S3ForcePathStyle=7 bool; OssService=8 pb.OssService
message pb.JumpUrlMessage: Content=1 string; JumpUrl=2 string; ID=3 int64

message pb.LoginRequest: LoginID=1 string; Password=2 string; MAC=3 string; ClientVersion=4 string
message pb.LoginResponse: Basic=1 pb.BasicResponse; SessionToken=2 string; UserID=3 uint32
message pb.BasicAsset: UserID=1 uint32; Nickname=2 string; Balance=3 float; VIPLevel=4 pb.VIPLevel; TicketRechargeNumber=5 int32; TicketConsumeNumber=6 int32; AvatarURL=7 string; NotShowBalance=8 bool; RealTimeBalance=9 float; UserRole=10 pb.UserRole; CustomerWechatCodeURL=11 string
message pb.RenderParamsMaxVRay: RenderColorChannel=1 bool; RenderAO=2 bool; VrMapSize=3 int32
message pb.RenderParamsMaxCorona: PassLimit=1 int32; TimeLimit=2 float; NoiseLevel=3 float
message pb.RenderParams: MaxVRayRenderParams=1 pb.RenderParamsMaxVRay; MaxCoronaRenderParams=2 pb.RenderParamsMaxCorona
message pb.ClientTaskEntry: TaskID=1 string; SceneName=2 string; CameraName=3 string; RenderType=4 pb.RenderType; Status=5 pb.TaskStatus; CreateAt=6 int64; StartAt=7 int64; CompletedAt=8 int64; SourceFileSize=9 int64; RenderWidth=10 int32; RenderHeight=11 int32; NodeType=12 pb.NodeType; NodeTypeDesc=13 string; ConsumeOriginal=14 float; ConsumeActual=15 float; RealCost=16 float; ConsumeDiscountDesc=17 string; ConsumeTicketDesc=18 string; ConsumeTicketOffset=19 float; ResultPackageURL=20 string; ResultSavePath=21 string; ResultDownloaded=22 bool; RenderParams=23 pb.RenderParams; UseSeconds=24 int32; CancelAt=25 int64; TimeoutAt=26 int64; ArrearsAt=27 int64; TipMsg=28 string; CurMemoryPrecent=29 int32; MaxMemoryPrecent=30 int32
message pb.Assets: BasicAssetKey=1 string; BasicAssetDirty=2 bool; BasicAsset=3 pb.BasicAsset; TaskAssetsKey=4 string; TaskAssetsSyncMode=5 pb.SyncMode; TaskAssets=6 map<string,pb.ClientTaskEntry>
message pb.SyncAssetsRequest: UserID=1 uint32; SessionToken=2 string; BasicAssetKey=3 string; TaskAssetsKey=4 string
message pb.SyncAssetsResponse: Basic=1 pb.BasicResponse; Assets=2 pb.Assets; WaitSeconds=3 uint32
message pb.GetOperationalMessageRequest: UserID=1 uint32; SessionToken=2 string
message pb.GetOperationalMessageResponse: Basic=1 pb.BasicResponse; TextMsg=2 repeated pb.JumpUrlMessage; ImageMsg=3 repeated pb.JumpUrlMessage; CustomerQQUrl=4 string; PublicWechatCodeUrl=5 string

message pb.RenderSoftware: ID=1 int32; Type=2 pb.AppType; Name=3 string; Version=4 string; Disabled=5 bool
message pb.FindPlatformRenderSoftwareRequest: UserID=1 uint32; SessionToken=2 string
message pb.FindPlatformRenderSoftwareResponse: Basic=1 pb.BasicResponse; Software=2 repeated pb.RenderSoftware
message pb.RenderPluginVersion: ID=1 int32; Name=2 string; InstallName=3 string; Disabled=4 bool
message pb.RenderPlugin: ID=1 int32; Type=2 pb.PluginType; Name=3 string; Versions=4 repeated pb.RenderPluginVersion
message pb.FindPlatformRenderPluginRequest: UserID=1 uint32; SessionToken=2 string; SoftwareID=3 int32
message pb.FindPlatformRenderPluginResponse: Basic=1 pb.BasicResponse; Plugin=2 repeated pb.RenderPlugin
message pb.RenderConfig: ID=1 int32; Name=2 string; SoftwareType=3 pb.AppType; SoftwareID=4 int32; Plugins=5 repeated pb.RenderPluginVersion; IsDefault=6 bool
message pb.FindRenderConfigListRequest: UserID=1 uint32; SessionToken=2 string
message pb.FindRenderConfigListResponse: Basic=1 pb.BasicResponse; ConfigList=2 repeated pb.RenderConfig
message pb.CreateRenderConfigRequest: UserID=1 uint32; SessionToken=2 string; Name=3 string; SoftwareType=4 pb.AppType; SoftwareID=5 int32; Plugins=6 repeated int32; IsDefault=7 bool
message pb.CreateRenderConfigResponse: Basic=1 pb.BasicResponse
message pb.ModifyRenderConfigRequest: UserID=1 uint32; SessionToken=2 string; ID=3 int32; Name=4 string; Plugins=5 repeated int32; IsDefault=6 bool; SoftwareID=7 int32
message pb.ModifyRenderConfigResponse: Basic=1 pb.BasicResponse
message pb.DeleteRenderConfigRequest: UserID=1 uint32; SessionToken=2 string; ConfigID=3 int32
message pb.DeleteRenderConfigResponse: Basic=1 pb.BasicResponse
message pb.FindUsableNodeTypeRequest: UserID=1 uint32; SessionToken=2 string
message pb.FindUsableNodeTypeResponse: Basic=1 pb.BasicResponse; UsableNodeType=2 repeated pb.FindUsableNodeTypeResponse.NodeType
message pb.FindUsableNodeTypeResponse.NodeType: ID=1 pb.NodeType; Title=2 string; Desc=3 string
message pb.FindTaskCloneParamRequest: UserID=1 uint32; SessionToken=2 string; TaskID=3 string
message pb.FindTaskCloneParamResponse: Basic=1 pb.BasicResponse; AppType=2 pb.AppType; AppVersion=3 string; UsableNodeType=4 repeated pb.FindUsableNodeTypeResponse.NodeType
message pb.UserCloneTaskRequest: UserID=1 uint32; SessionToken=2 string; TaskID=3 string; NodeType=4 pb.NodeType; RenderConfigJSONList=5 repeated string
message pb.UserCloneTaskResponse: Basic=1 pb.BasicResponse

message pb.FindTaskUploadConfigRequest: UserID=1 uint32; SessionToken=2 string; SceneName=3 string; AppType=4 pb.AppType; TaskInfoJSON=5 string; SourcePackageMD5=6 string; SourcePackageSize=7 int64; ModelTargetVersion=8 string; SceneFileSize=9 int64; ClientVersion=10 string
message pb.FindTaskUploadConfigResponse: Basic=1 pb.BasicResponse; TaskID=2 string; OssConfig=3 pb.OssConfig; SourcePackageKey=4 string
message pb.NotifyTaskUploadCompletedRequest: UserID=1 uint32; SessionToken=2 string; TaskID=3 string; Ok=4 bool; Msg=5 string
message pb.NotifyTaskUploadCompletedResponse: Basic=1 pb.BasicResponse
message pb.FindTaskPreviewURLRequest: UserID=1 uint32; SessionToken=2 string; TaskID=3 string
message pb.FindTaskPreviewURLResponse: Basic=1 pb.BasicResponse; RenderURL=2 string; ProgressURL=3 string
message pb.CancelTaskRequest: UserID=1 uint32; SessionToken=2 string; TaskID=3 string
message pb.CancelTaskResponse: Basic=1 pb.BasicResponse
message pb.StopTaskRequest: UserID=1 uint32; SessionToken=2 string; TaskID=3 string
message pb.StopTaskResponse: Basic=1 pb.BasicResponse
message pb.DeleteTaskRequest: UserID=1 uint32; SessionToken=2 string; TaskList=3 repeated string
message pb.DeleteTaskResponse: Basic=2 pb.BasicResponse
message pb.SendResultURLToMailRequest: UserID=1 uint32; SessionToken=2 string; EmailNumber=3 string; TaskList=4 repeated string
message pb.SendResultURLToMailResponse: Basic=1 pb.BasicResponse
message pb.FindLuckySpinRemainingRequest: UserID=1 uint32; SessionToken=2 string
message pb.FindLuckySpinRemainingResponse: Basic=1 pb.BasicResponse; Remaining=2 int32
message pb.LuckySpinLotteryRequest: UserID=1 uint32; SessionToken=2 string
message pb.LuckySpinLotteryResponse: Basic=1 pb.BasicResponse; TicketCode=2 int32; TicketDescription=3 string
message pb.GetResultPackageURLRequest: UserID=1 uint32; SessionToken=2 string; TaskID=3 string
message pb.GetResultPackageURLResponse: Basic=1 pb.BasicResponse; URL=2 string
message pb.GetSourcePackageURLRequest: UserID=1 uint32; SessionToken=2 string; TaskID=3 string
message pb.GetSourcePackageURLResponse: Basic=1 pb.BasicResponse; URL=2 string

service pb.BS: Echo(pb.EchoRequest)->pb.EchoResponse; Login(pb.LoginRequest)->pb.LoginResponse; SyncAssets(pb.SyncAssetsRequest)->pb.SyncAssetsResponse; GetOperationalMessage(pb.GetOperationalMessageRequest)->pb.GetOperationalMessageResponse; FindTaskUploadConfig(pb.FindTaskUploadConfigRequest)->pb.FindTaskUploadConfigResponse; NotifyTaskUploadCompleted(pb.NotifyTaskUploadCompletedRequest)->pb.NotifyTaskUploadCompletedResponse; FindPlatformRenderSoftware(pb.FindPlatformRenderSoftwareRequest)->pb.FindPlatformRenderSoftwareResponse; FindPlatformRenderPlugin(pb.FindPlatformRenderPluginRequest)->pb.FindPlatformRenderPluginResponse; CreateRenderConfig(pb.CreateRenderConfigRequest)->pb.CreateRenderConfigResponse; FindRenderConfigList(pb.FindRenderConfigListRequest)->pb.FindRenderConfigListResponse; ModifyRenderConfig(pb.ModifyRenderConfigRequest)->pb.ModifyRenderConfigResponse; DeleteRenderConfig(pb.DeleteRenderConfigRequest)->pb.DeleteRenderConfigResponse; FindTaskPreviewURL(pb.FindTaskPreviewURLRequest)->pb.FindTaskPreviewURLResponse; CancelTask(pb.CancelTaskRequest)->pb.CancelTaskResponse; StopTask(pb.StopTaskRequest)->pb.StopTaskResponse; DeleteTask(pb.DeleteTaskRequest)->pb.DeleteTaskResponse; SendResultURLToMail(pb.SendResultURLToMailRequest)->pb.SendResultURLToMailResponse; FindLuckySpinRemaining(pb.FindLuckySpinRemainingRequest)->pb.FindLuckySpinRemainingResponse; LuckySpinLottery(pb.LuckySpinLotteryRequest)->pb.LuckySpinLotteryResponse; GetResultPackageURL(pb.GetResultPackageURLRequest)->pb.GetResultPackageURLResponse; GetSourcePackageURL(pb.GetSourcePackageURLRequest)->pb.GetSourcePackageURLResponse; FindUsableNodeType(pb.FindUsableNodeTypeRequest)->pb.FindUsableNodeTypeResponse; FindTaskCloneParam(pb.FindTaskCloneParamRequest)->pb.FindTaskCloneParamResponse; UserCloneTask(pb.UserCloneTaskRequest)->pb.UserCloneTaskResponse
)";

// A deliberate schema change touches two places, the .proto file and kSchema. If only one is
// edited, the two descriptions no longer agree. Before adapting the text to a changed number or
// type, consider that peers using the earlier schema would read the same bytes differently, for
// example if UserID and SessionToken swapped numbers 1 and 2.
TEST(OstrickSchema, MatchesTheGoldenTable)
{
    // The text names pb.NodeType, an enum, and pb.FindUsableNodeTypeResponse.NodeType, a nested
    // message. They are different types, which is why the table writes field types with their full
    // names. In the nested message, ID=1 has the enum as its type.
    ProtocolTestKit::ExpectGoldenTable(protocol::descriptorPool(), {"enums.proto", "structs.proto", "bs.proto"},
                                       kSchema);
}

// Checks what kSchema cannot express: its lines do not say which file declares a type or which
// files are imported. Moving a message from bs.proto to structs.proto would leave its full name
// and fields as they are, but it would change the counts here.
TEST(OstrickSchema, FilesHaveTheirFrame)
{
    // What is expected of one .proto file. The name is the key under which the descriptor pool
    // knows the file, so it has to match the registered name exactly, without a directory in
    // front. The two counts cover top-level declarations only.
    struct Frame {
        const char* name;
        std::vector<std::string> imports;
        int messages;
        int enums;
    };
    // bs.proto: 56 messages (58 types with the nested NodeType and the map entry).
    const Frame frames[] = {
        {"enums.proto", {}, 0, 12},
        {"structs.proto", {"enums.proto"}, 7, 0},
        {"bs.proto", {"structs.proto", "enums.proto"}, 56, 1},
    };
    for (const Frame& frame : frames) {
        // Puts the file name into every failure reported until the end of this round, including
        // those raised inside the kit's helper, which would otherwise not show which table row was
        // being checked.
        SCOPED_TRACE(frame.name);
        const auto* file = protocol::descriptorPool().FindFileByName(frame.name);
        // Fatal on purpose of the next lines: they dereference the pointer. FindFileByName gives
        // null for a name the pool does not know, and the assertion then leaves the whole test, so
        // later rows are not checked in that run.
        ASSERT_NE(file, nullptr);
        ProtocolTestKit::ExpectFileFrame(*file, frame.imports);
        // message_type_count counts the messages declared directly in the file. Nested ones are
        // reached through their parent, so NodeType and the map entry do not add to the 56.
        EXPECT_EQ(file->message_type_count(), frame.messages);
        EXPECT_EQ(file->enum_type_count(), frame.enums);
    }
    // The name comes from protobuf, not from the .proto text: a map field is compiled to a
    // repeated field of a generated nested message, named after the field in camel case with Entry
    // added. TaskAssets in pb.Assets thus gives pb.Assets.TaskAssetsEntry, and renaming the field
    // would make this lookup return null.
    const auto* assets = protocol::descriptorPool().FindMessageTypeByName("pb.Assets.TaskAssetsEntry");
    ASSERT_NE(assets, nullptr);
    // This option is what makes the field a map. A repeated message with a key field 1 and a value
    // field 2 has the same binary form, but without the option its JSON form would be an array of
    // key and value pairs and not an object keyed by task id.
    EXPECT_TRUE(assets->options().map_entry());
}

// When a field declares no json_name, protobuf derives one by dropping underscores and raising the
// letter after each. UserID stays UserID, but a field named user_id would become userId and fail
// here. New fields must therefore keep to names without underscores, and must not declare a
// different json_name, for the JSON members to match the names in kSchema.
TEST(OstrickSchema, NoFieldCarriesAJsonNameOfItsOwn)
{
    // Every JSON member name equals the declared field name.
    const auto* file = protocol::descriptorPool().FindFileByName("bs.proto");
    ASSERT_NE(file, nullptr);
    // Walks the top-level messages of bs.proto by index. Types nested inside them are not part of
    // message_type, so the loop does not enter them.
    for (int m = 0; m < file->message_type_count(); ++m) {
        const auto* message = file->message_type(m);
        // A mismatch is not fatal, so one run reports every differing field. The comparison shows
        // both names, and full_name adds the message they belong to.
        for (int f = 0; f < message->field_count(); ++f)
            EXPECT_EQ(message->field(f)->json_name(), message->field(f)->name()) << message->full_name();
    }
}

} // namespace
