/*
 * Holds the Vendrel protocol's schema as one text constant, so that a schema dump in the same
 * format can be compared with it. The text covers pb.proto first and then bs_proto.proto, which
 * depends on it; in each file the messages come before the top-level enums, and the services come
 * last. Because order is part of the text, moving a declaration changes it even when the wire
 * format stays the same. A changed field number is the graver difference: protobuf's binary form
 * identifies fields by number and not by name.
 */
#pragma once
// The expected schema of the Vendrel protocol, one line per item, in
// declaration order:
//   FILE <file> <syntax> <go_package>       DEP <file> <dependency>
//   M <message> [map_entry]                 F <message> <number> <name> <single|repeated> <type>
//   E <enum>                                V <enum> <value name> <number>
//   R <service> <method> <request> <response>
// Nested messages follow their parent's fields; nested enums follow them.
namespace VendrelProtocolTest {

// The raw string starts with a line break right after its opening bracket and ends with one, so a
// comparison has to allow for the empty first line. Notes can't be put between the lines, as they
// would become part of the text. A map field takes several lines: pb.Cluster field 5 is listed as
// repeated SupportNodeTypeEntry, and that entry follows as a message marked map_entry with key 1
// and value 2. Field numbers may have gaps: TaskAsset goes from 4 to 6, and
// NotifyNewTaskCreatedReq from 3 to 5.
inline constexpr const char* kSchemaGolden = R"(
FILE pb.proto proto3 vdl_server/common/rpc/pb
M pb.BasicResp
F pb.BasicResp 1 ok single bool
F pb.BasicResp 2 msg single string
F pb.BasicResp 3 internal_server_error single bool
M pb.PageReq
F pb.PageReq 1 page_number single int64
F pb.PageReq 2 page_size single int64
M pb.PageResp
F pb.PageResp 1 page_number single int64
F pb.PageResp 2 page_size single int64
F pb.PageResp 3 total_page single int64
F pb.PageResp 4 total_number single int64
M pb.OSSEntry
F pb.OSSEntry 1 ak single string
F pb.OSSEntry 2 sk single string
F pb.OSSEntry 3 endpoint single string
F pb.OSSEntry 4 region single string
F pb.OSSEntry 5 use_virtual_addressing single bool
M pb.Cluster
F pb.Cluster 1 name single string
F pb.Cluster 2 public_ip single string
F pb.Cluster 3 grpc_port single int32
F pb.Cluster 4 oss_service single pb.OSSService
F pb.Cluster 5 support_node_type repeated pb.Cluster.SupportNodeTypeEntry
F pb.Cluster 6 used_node_number repeated pb.Cluster.UsedNodeNumberEntry
F pb.Cluster 7 queue_task_number repeated pb.Cluster.QueueTaskNumberEntry
F pb.Cluster 8 heartbeat_time single int64
M pb.Cluster.NodeTypeList
F pb.Cluster.NodeTypeList 1 node_type_list repeated pb.NodeType
M pb.Cluster.SupportNodeTypeEntry map_entry
F pb.Cluster.SupportNodeTypeEntry 1 key single int32
F pb.Cluster.SupportNodeTypeEntry 2 value single pb.Cluster.NodeTypeList
M pb.Cluster.UsedNodeNumberEntry map_entry
F pb.Cluster.UsedNodeNumberEntry 1 key single int32
F pb.Cluster.UsedNodeNumberEntry 2 value single int32
M pb.Cluster.QueueTaskNumberEntry map_entry
F pb.Cluster.QueueTaskNumberEntry 1 key single int32
F pb.Cluster.QueueTaskNumberEntry 2 value single int32
M pb.TaskPushRule
F pb.TaskPushRule 1 node_type single pb.NodeType
F pb.TaskPushRule 2 cluster_list repeated pb.TaskPushRule.Cluster
F pb.TaskPushRule 3 override_node_title single string
F pb.TaskPushRule 4 disabled single bool
M pb.TaskPushRule.Cluster
F pb.TaskPushRule.Cluster 1 cluster_ip single string
F pb.TaskPushRule.Cluster 2 max_node_number single int32
M pb.UsableNodeType
F pb.UsableNodeType 1 node_type single pb.NodeType
F pb.UsableNodeType 2 title single string
F pb.UsableNodeType 3 detail single string
F pb.UsableNodeType 4 status single pb.UsableNodeType.StockStatus
F pb.UsableNodeType 5 status_text single string
F pb.UsableNodeType 6 status_color single string
F pb.UsableNodeType 7 cannot_selected single bool
F pb.UsableNodeType 8 is_gpu single bool
E pb.UsableNodeType.StockStatus
V pb.UsableNodeType.StockStatus STOCK_STATUS_UNSPECIFIED 0
V pb.UsableNodeType.StockStatus STOCK_STATUS_FULL 10
V pb.UsableNodeType.StockStatus STOCK_STATUS_LESS 20
V pb.UsableNodeType.StockStatus STOCK_STATUS_EMPTY 30
M pb.NodePrice
F pb.NodePrice 1 node_type single pb.NodeType
F pb.NodePrice 2 original_price single float
F pb.NodePrice 3 price single float
F pb.NodePrice 4 discount single int32
E pb.OSSService
V pb.OSSService OSS_SERVICE_UNSPECIFIED 0
V pb.OSSService OSS_SERVICE_AL_HZ 100
V pb.OSSService OSS_SERVICE_AL_ZJK 101
V pb.OSSService OSS_SERVICE_AL_HY 102
V pb.OSSService OSS_SERVICE_AL_BJ 103
V pb.OSSService OSS_SERVICE_AL_WLCB 104
V pb.OSSService OSS_SERVICE_AL_SH 105
V pb.OSSService OSS_SERVICE_AL_SZ 106
V pb.OSSService OSS_SERVICE_AL_EOS_MS_02 150
V pb.OSSService OSS_SERVICE_TX_BJ 200
V pb.OSSService OSS_SERVICE_HS_SH 300
V pb.OSSService OSS_SERVICE_HS_BJ 301
V pb.OSSService OSS_SERVICE_WS_SW08 400
V pb.OSSService OSS_SERVICE_WS_SW09 401
V pb.OSSService OSS_SERVICE_WS_SW10 402
V pb.OSSService OSS_SERVICE_WS_EC05 403
E pb.AppType
V pb.AppType APP_TYPE_MAX 0
V pb.AppType APP_TYPE_C4D 1
V pb.AppType APP_TYPE_MYA 2
V pb.AppType APP_TYPE_BLD 3
V pb.AppType APP_TYPE_UE 4
V pb.AppType APP_TYPE_SU 5
V pb.AppType APP_TYPE_HOUDINI 6
V pb.AppType APP_TYPE_CV 7
E pb.RenderType
V pb.RenderType RENDER_TYPE_UNSPECIFIED 0
V pb.RenderType RENDER_TYPE_MAX_VR 100
V pb.RenderType RENDER_TYPE_MAX_CR 101
V pb.RenderType RENDER_TYPE_MAX_SL 102
V pb.RenderType RENDER_TYPE_MAX_VR_GPU 103
V pb.RenderType RENDER_TYPE_MAX_RS 104
V pb.RenderType RENDER_TYPE_C4D_OC 200
V pb.RenderType RENDER_TYPE_C4D_RS 201
V pb.RenderType RENDER_TYPE_C4D_AR 202
V pb.RenderType RENDER_TYPE_MYA_AR 301
V pb.RenderType RENDER_TYPE_MYA_VR 302
V pb.RenderType RENDER_TYPE_MYA_RS 303
V pb.RenderType RENDER_TYPE_UE_DEFAULT 400
V pb.RenderType RENDER_TYPE_BLENDER_DEFAULT 500
V pb.RenderType RENDER_TYPE_SU_DEFAULT 600
V pb.RenderType RENDER_TYPE_HOUDINI_DEFAULT 700
V pb.RenderType RENDER_TYPE_CV_DEFAULT 800
V pb.RenderType RENDER_TYPE_CLOUD_ANALYSIS 10000
E pb.RenderCombination
V pb.RenderCombination RENDER_COMBINATION_PICTURE 0
V pb.RenderCombination RENDER_COMBINATION_LIGHT_MAP 1
V pb.RenderCombination RENDER_COMBINATION_LIGHT_MAP_MERGER 2
E pb.NodeType
V pb.NodeType NODE_TYPE_UNSPECIFIED 0
V pb.NodeType NODE_TYPE_PACKAGE 10
V pb.NodeType NODE_TYPE_CPU_G7A_C016_G064_D0256 10000
V pb.NodeType NODE_TYPE_CPU_G7A_C016_G064_D0500 10001
V pb.NodeType NODE_TYPE_CPU_G7A_C032_G128_D0256 10010
V pb.NodeType NODE_TYPE_CPU_G7A_C032_G128_D0500 10011
V pb.NodeType NODE_TYPE_CPU_G7A_C032_G128_D1024 10012
V pb.NodeType NODE_TYPE_CPU_G7A_C032_G128_D2048 10013
V pb.NodeType NODE_TYPE_CPU_G7A_C064_G256_D0256 10020
V pb.NodeType NODE_TYPE_CPU_G7A_C064_G256_D0500 10021
V pb.NodeType NODE_TYPE_CPU_G7A_C064_G256_D1024 10022
V pb.NodeType NODE_TYPE_CPU_G8A_C016_G064_D0256 10100
V pb.NodeType NODE_TYPE_CPU_G8A_C016_G064_D0500 10101
V pb.NodeType NODE_TYPE_CPU_G8A_C032_G128_D0256 10110
V pb.NodeType NODE_TYPE_CPU_G8A_C032_G128_D0500 10111
V pb.NodeType NODE_TYPE_CPU_G8A_C032_G128_D1024 10112
V pb.NodeType NODE_TYPE_CPU_G8A_C064_G256_D0256 10120
V pb.NodeType NODE_TYPE_CPU_G8A_C064_G256_D0500 10121
V pb.NodeType NODE_TYPE_CPU_G8A_C064_G256_D1024 10122
V pb.NodeType NODE_TYPE_CPU_RS3T_C040_G160_D0256 10200
V pb.NodeType NODE_TYPE_CPU_RS3T_C040_G160_D0500 10201
V pb.NodeType NODE_TYPE_GPU_3090_X1_D0256 20000
V pb.NodeType NODE_TYPE_GPU_3090_X1_D0500 20001
V pb.NodeType NODE_TYPE_GPU_3090_X2_D0256 20010
V pb.NodeType NODE_TYPE_GPU_3090_X2_D0500 20011
V pb.NodeType NODE_TYPE_GPU_2080TI_X2_D0256 21000
V pb.NodeType NODE_TYPE_GPU_2080TI_X2_D0500 21001
V pb.NodeType NODE_TYPE_GPU_2080TI_X2_D1024 21002
V pb.NodeType NODE_TYPE_GPU_2080TI_X4_D0256 21010
V pb.NodeType NODE_TYPE_GPU_2080TI_X4_D0500 21011
V pb.NodeType NODE_TYPE_GPU_2080TI_X8_D0256 21020
V pb.NodeType NODE_TYPE_GPU_2080TI_X8_D0500 21021
V pb.NodeType NODE_TYPE_GPU_4090D_X1_D0256 22000
V pb.NodeType NODE_TYPE_GPU_4090D_X1_D0500 22001
V pb.NodeType NODE_TYPE_GPU_4090D_X1_G0128_D0500 22006
V pb.NodeType NODE_TYPE_GPU_4090D_X2_D0256 22010
V pb.NodeType NODE_TYPE_GPU_4090D_X2_D0500 22011
V pb.NodeType NODE_TYPE_GPU_4090D_X4_D0256 22020
V pb.NodeType NODE_TYPE_GPU_4090D_X4_D0500 22021
V pb.NodeType NODE_TYPE_GPU_4090D_X8_D0256 22030
V pb.NodeType NODE_TYPE_GPU_4090D_X8_D0500 22031
V pb.NodeType NODE_TYPE_GPU_L20_X1_D0256 23000
V pb.NodeType NODE_TYPE_GPU_L20_X1_D0500 23001
V pb.NodeType NODE_TYPE_GPU_L20_X4_D0256 23020
V pb.NodeType NODE_TYPE_GPU_V100_X2_D0256 24000
V pb.NodeType NODE_TYPE_GPU_4090_ULTRA_X1_D256 25000
V pb.NodeType NODE_TYPE_GPU_4090_ULTRA_X1_D500 25001
V pb.NodeType NODE_TYPE_GPU_4090_ULTRA_X1_D1024 25002
V pb.NodeType NODE_TYPE_GPU_5090_X1_D256 26000
V pb.NodeType NODE_TYPE_GPU_5090_X1_D500 26001
E pb.TaskMasterStatus
V pb.TaskMasterStatus TASK_MASTER_STATUS_SCHEDULE 0
V pb.TaskMasterStatus TASK_MASTER_STATUS_RES_HANDLE 10
V pb.TaskMasterStatus TASK_MASTER_STATUS_LIGHT_MAP 20
V pb.TaskMasterStatus TASK_MASTER_STATUS_LIGHT_MAP_MERGE 30
V pb.TaskMasterStatus TASK_MASTER_STATUS_TEST_FRAME 37
V pb.TaskMasterStatus TASK_MASTER_STATUS_TEST_FRAME_WAIT 38
V pb.TaskMasterStatus TASK_MASTER_STATUS_PICTURE 40
V pb.TaskMasterStatus TASK_MASTER_STATUS_CANCELING 91
V pb.TaskMasterStatus TASK_MASTER_STATUS_PACKAGE 95
V pb.TaskMasterStatus TASK_MASTER_STATUS_COMPLETED 100
V pb.TaskMasterStatus TASK_MASTER_STATUS_DELETED 110
V pb.TaskMasterStatus TASK_MASTER_STATUS_SLAVE_RERENDER 120
E pb.TaskSlaveStatus
V pb.TaskSlaveStatus TASK_SLAVE_STATUS_SCHEDULE 0
V pb.TaskSlaveStatus TASK_SLAVE_STATUS_QUEUE 1
V pb.TaskSlaveStatus TASK_SLAVE_STATUS_ENV_INSTALL 2
V pb.TaskSlaveStatus TASK_SLAVE_STATUS_RES_DOWNLOADING 3
V pb.TaskSlaveStatus TASK_SLAVE_STATUS_SCENE_LOAD 4
V pb.TaskSlaveStatus TASK_SLAVE_STATUS_RENDER 20
V pb.TaskSlaveStatus TASK_SLAVE_STATUS_CANCELING 60
V pb.TaskSlaveStatus TASK_SLAVE_STATUS_FAILURE 90
V pb.TaskSlaveStatus TASK_SLAVE_STATUS_SUCCESS 100
E pb.TaskSlaveType
V pb.TaskSlaveType SLAVE_TYPE_RES_HANDLE 0
V pb.TaskSlaveType SLAVE_TYPE_TEST_FRAME 1
V pb.TaskSlaveType SLAVE_TYPE_LIGHT_MAP 2
V pb.TaskSlaveType SLAVE_TYPE_LIGHT_MAP_MERGE 3
V pb.TaskSlaveType SLAVE_TYPE_PICTURE 4
V pb.TaskSlaveType SLAVE_TYPE_CLOUD_ANALYSIS 5
V pb.TaskSlaveType SLAVE_TYPE_PACKAGE_RESULT 100
V pb.TaskSlaveType SLAVE_TYPE_PACKAGE_LIGHT_MAP 101
V pb.TaskSlaveType SLAVE_TYPE_PACKAGE_RESOURCE 102
E pb.NodeStatus
V pb.NodeStatus NODE_STATUS_IDLE 0
V pb.NodeStatus NODE_STATUS_RENDER_PREPARE 50
V pb.NodeStatus NODE_STATUS_RENDERING 60
V pb.NodeStatus NODE_STATUS_WAIT_DESTROY 90
V pb.NodeStatus NODE_STATUS_DESTROYED 100
E pb.SyncDownloadStatus
V pb.SyncDownloadStatus SYNC_DOWNLOAD_STATUS_UNSPECIFIED 0
V pb.SyncDownloadStatus SYNC_DOWNLOAD_STATUS_UNDERWAY 1
V pb.SyncDownloadStatus SYNC_DOWNLOAD_STATUS_PAUSED 2
V pb.SyncDownloadStatus SYNC_DOWNLOAD_STATUS_CANCELLED 3
FILE bs_proto.proto proto3 vdl_server/common/rpc/bs
DEP bs_proto.proto pb.proto
M bs.LoginReq
F bs.LoginReq 1 user single string
F bs.LoginReq 2 pass single string
F bs.LoginReq 3 client_version single string
F bs.LoginReq 4 mac_address single string
F bs.LoginReq 5 client_type single bs.LoginReq.ClientType
F bs.LoginReq 6 client_guid single string
E bs.LoginReq.ClientType
V bs.LoginReq.ClientType CLIENT 0
V bs.LoginReq.ClientType DOWNLOADER 10
M bs.LoginResp
F bs.LoginResp 1 basic single pb.BasicResp
F bs.LoginResp 2 token single string
M bs.SyncAssetReq
F bs.SyncAssetReq 1 token single string
F bs.SyncAssetReq 2 basic_asset_key single string
F bs.SyncAssetReq 3 task_asset_key single string
M bs.SyncAssetResp
F bs.SyncAssetResp 1 basic single pb.BasicResp
F bs.SyncAssetResp 2 basic_asset single bs.SyncAssetResp.BasicAsset
F bs.SyncAssetResp 3 task_asset single bs.SyncAssetResp.TaskAsset
F bs.SyncAssetResp 4 sleep_seconds single int32
M bs.SyncAssetResp.BasicAsset
F bs.SyncAssetResp.BasicAsset 1 is_dirty single bool
F bs.SyncAssetResp.BasicAsset 2 key single string
F bs.SyncAssetResp.BasicAsset 3 user_info single bs.SyncAssetResp.BasicAsset.UserInfo
M bs.SyncAssetResp.BasicAsset.UserInfo
F bs.SyncAssetResp.BasicAsset.UserInfo 1 user_id single int32
F bs.SyncAssetResp.BasicAsset.UserInfo 2 nick_name single string
F bs.SyncAssetResp.BasicAsset.UserInfo 3 icon_url single string
F bs.SyncAssetResp.BasicAsset.UserInfo 4 balance single float
F bs.SyncAssetResp.BasicAsset.UserInfo 5 show_balance single bool
F bs.SyncAssetResp.BasicAsset.UserInfo 6 show_real_consume single bool
F bs.SyncAssetResp.BasicAsset.UserInfo 7 is_use_discount_system single bool
M bs.SyncAssetResp.TaskAsset
F bs.SyncAssetResp.TaskAsset 1 is_dirty single bool
F bs.SyncAssetResp.TaskAsset 2 key single string
F bs.SyncAssetResp.TaskAsset 3 add_task_list repeated bs.SyncAssetResp.TaskAsset.TaskInfo
F bs.SyncAssetResp.TaskAsset 4 task_status_desc repeated bs.SyncAssetResp.TaskAsset.TaskStatusDesc
F bs.SyncAssetResp.TaskAsset 6 node_type_desc repeated bs.SyncAssetResp.TaskAsset.NodeTypeDesc
F bs.SyncAssetResp.TaskAsset 7 sync_download_status_desc repeated bs.SyncAssetResp.TaskAsset.SyncDownloadStatusDesc
F bs.SyncAssetResp.TaskAsset 8 render_type_desc repeated bs.SyncAssetResp.TaskAsset.RenderTypeDesc
M bs.SyncAssetResp.TaskAsset.TaskInfo
F bs.SyncAssetResp.TaskAsset.TaskInfo 1 task_id single string
F bs.SyncAssetResp.TaskAsset.TaskInfo 2 app_type single pb.AppType
F bs.SyncAssetResp.TaskAsset.TaskInfo 3 node_type single pb.NodeType
F bs.SyncAssetResp.TaskAsset.TaskInfo 4 task_status single pb.TaskMasterStatus
F bs.SyncAssetResp.TaskAsset.TaskInfo 5 create_time single int64
F bs.SyncAssetResp.TaskAsset.TaskInfo 6 completed_time single int64
F bs.SyncAssetResp.TaskAsset.TaskInfo 7 pause_time single int64
F bs.SyncAssetResp.TaskAsset.TaskInfo 8 scene_name single string
F bs.SyncAssetResp.TaskAsset.TaskInfo 9 camera_name single string
F bs.SyncAssetResp.TaskAsset.TaskInfo 10 render_range single string
F bs.SyncAssetResp.TaskAsset.TaskInfo 11 number_of_total single int32
F bs.SyncAssetResp.TaskAsset.TaskInfo 12 number_of_succeed single int32
F bs.SyncAssetResp.TaskAsset.TaskInfo 13 number_of_failure single int32
F bs.SyncAssetResp.TaskAsset.TaskInfo 14 number_of_rendering single int32
F bs.SyncAssetResp.TaskAsset.TaskInfo 15 number_of_queueing single int32
F bs.SyncAssetResp.TaskAsset.TaskInfo 16 render_duration single int64
F bs.SyncAssetResp.TaskAsset.TaskInfo 17 consume single bs.SyncAssetResp.TaskAsset.TaskInfo.Consume
F bs.SyncAssetResp.TaskAsset.TaskInfo 18 upload_task_id single string
F bs.SyncAssetResp.TaskAsset.TaskInfo 19 save_dir single string
F bs.SyncAssetResp.TaskAsset.TaskInfo 20 sync_download single bs.SyncAssetResp.TaskAsset.TaskInfo.SyncDownload
F bs.SyncAssetResp.TaskAsset.TaskInfo 21 oss_service single pb.OSSService
F bs.SyncAssetResp.TaskAsset.TaskInfo 22 render_type single pb.RenderType
F bs.SyncAssetResp.TaskAsset.TaskInfo 23 remark single string
M bs.SyncAssetResp.TaskAsset.TaskInfo.Consume
F bs.SyncAssetResp.TaskAsset.TaskInfo.Consume 1 virtual single float
F bs.SyncAssetResp.TaskAsset.TaskInfo.Consume 2 real single float
F bs.SyncAssetResp.TaskAsset.TaskInfo.Consume 3 original single float
M bs.SyncAssetResp.TaskAsset.TaskInfo.SyncDownload
F bs.SyncAssetResp.TaskAsset.TaskInfo.SyncDownload 1 downloaded single int32
F bs.SyncAssetResp.TaskAsset.TaskInfo.SyncDownload 2 total single int32
F bs.SyncAssetResp.TaskAsset.TaskInfo.SyncDownload 3 status single pb.SyncDownloadStatus
M bs.SyncAssetResp.TaskAsset.TaskStatusDesc
F bs.SyncAssetResp.TaskAsset.TaskStatusDesc 1 status single pb.TaskMasterStatus
F bs.SyncAssetResp.TaskAsset.TaskStatusDesc 2 desc single string
F bs.SyncAssetResp.TaskAsset.TaskStatusDesc 3 color single string
F bs.SyncAssetResp.TaskAsset.TaskStatusDesc 4 is_completed single bool
F bs.SyncAssetResp.TaskAsset.TaskStatusDesc 5 is_deleted single bool
M bs.SyncAssetResp.TaskAsset.NodeTypeDesc
F bs.SyncAssetResp.TaskAsset.NodeTypeDesc 1 type single pb.NodeType
F bs.SyncAssetResp.TaskAsset.NodeTypeDesc 2 desc single string
M bs.SyncAssetResp.TaskAsset.SyncDownloadStatusDesc
F bs.SyncAssetResp.TaskAsset.SyncDownloadStatusDesc 1 status single pb.SyncDownloadStatus
F bs.SyncAssetResp.TaskAsset.SyncDownloadStatusDesc 2 desc single string
F bs.SyncAssetResp.TaskAsset.SyncDownloadStatusDesc 3 color single string
M bs.SyncAssetResp.TaskAsset.RenderTypeDesc
F bs.SyncAssetResp.TaskAsset.RenderTypeDesc 1 type single pb.RenderType
F bs.SyncAssetResp.TaskAsset.RenderTypeDesc 2 desc single string
M bs.SyncDownloadReq
F bs.SyncDownloadReq 1 token single string
F bs.SyncDownloadReq 2 client_guid single string
F bs.SyncDownloadReq 3 limit single int32
F bs.SyncDownloadReq 4 master_ids repeated string
M bs.SyncDownloadResp
F bs.SyncDownloadResp 1 basic single pb.BasicResp
F bs.SyncDownloadResp 2 pkg_list repeated bs.SyncDownloadResp.Pkg
M bs.SyncDownloadResp.Pkg
F bs.SyncDownloadResp.Pkg 1 master_id single string
F bs.SyncDownloadResp.Pkg 2 slave_id single string
F bs.SyncDownloadResp.Pkg 3 save_dir single string
F bs.SyncDownloadResp.Pkg 4 camera_name single string
F bs.SyncDownloadResp.Pkg 5 oss_service single pb.OSSService
F bs.SyncDownloadResp.Pkg 6 oss_entry single pb.OSSEntry
F bs.SyncDownloadResp.Pkg 7 bucket single string
F bs.SyncDownloadResp.Pkg 8 key single string
F bs.SyncDownloadResp.Pkg 9 download_url single string
F bs.SyncDownloadResp.Pkg 10 group_slave_number single int32
F bs.SyncDownloadResp.Pkg 11 pkg_size single int64
M bs.NotifySyncDownloadStatusReq
F bs.NotifySyncDownloadStatusReq 1 token single string
F bs.NotifySyncDownloadStatusReq 2 master_id single string
F bs.NotifySyncDownloadStatusReq 3 slave_id single string
F bs.NotifySyncDownloadStatusReq 4 is_succeed single bool
F bs.NotifySyncDownloadStatusReq 5 error_message single string
M bs.NotifySyncDownloadStatusResp
F bs.NotifySyncDownloadStatusResp 1 basic single pb.BasicResp
M bs.FindSyncDownloadListReq
F bs.FindSyncDownloadListReq 1 token single string
F bs.FindSyncDownloadListReq 2 page single pb.PageReq
F bs.FindSyncDownloadListReq 3 master_id single string
M bs.FindSyncDownloadListResp
F bs.FindSyncDownloadListResp 1 basic single pb.BasicResp
F bs.FindSyncDownloadListResp 2 page single pb.PageResp
F bs.FindSyncDownloadListResp 3 list repeated bs.FindSyncDownloadListResp.Pkg
M bs.FindSyncDownloadListResp.Pkg
F bs.FindSyncDownloadListResp.Pkg 1 user_id single int32
F bs.FindSyncDownloadListResp.Pkg 2 slave_id single string
F bs.FindSyncDownloadListResp.Pkg 3 master_id single string
F bs.FindSyncDownloadListResp.Pkg 4 group_slave_number single int32
F bs.FindSyncDownloadListResp.Pkg 5 sort single int64
F bs.FindSyncDownloadListResp.Pkg 6 create_time single int64
F bs.FindSyncDownloadListResp.Pkg 7 failure_times single int32
F bs.FindSyncDownloadListResp.Pkg 8 err_msg single string
F bs.FindSyncDownloadListResp.Pkg 11 pkg_status single pb.SyncDownloadStatus
F bs.FindSyncDownloadListResp.Pkg 12 pause_time single int64
F bs.FindSyncDownloadListResp.Pkg 13 scene_name single string
F bs.FindSyncDownloadListResp.Pkg 14 camera_name single string
F bs.FindSyncDownloadListResp.Pkg 15 save_dir single string
F bs.FindSyncDownloadListResp.Pkg 16 taken_client_guid single string
F bs.FindSyncDownloadListResp.Pkg 17 client_taken_time single int64
F bs.FindSyncDownloadListResp.Pkg 18 pkg_size single int64
E bs.FindSyncDownloadListResp.Pkg.Status
V bs.FindSyncDownloadListResp.Pkg.Status QUEUING 0
V bs.FindSyncDownloadListResp.Pkg.Status DOWNLOADING 10
M bs.PauseSyncDownloadReq
F bs.PauseSyncDownloadReq 1 token single string
F bs.PauseSyncDownloadReq 2 task_id single string
F bs.PauseSyncDownloadReq 3 pause single bool
M bs.PauseSyncDownloadResp
F bs.PauseSyncDownloadResp 1 basic single pb.BasicResp
M bs.CancelSyncDownloadReq
F bs.CancelSyncDownloadReq 1 token single string
F bs.CancelSyncDownloadReq 2 task_id single string
M bs.CancelSyncDownloadResp
F bs.CancelSyncDownloadResp 1 basic single pb.BasicResp
M bs.UpdateResultSaveDirReq
F bs.UpdateResultSaveDirReq 1 token single string
F bs.UpdateResultSaveDirReq 2 task_id single string
F bs.UpdateResultSaveDirReq 3 save_dir single string
M bs.UpdateResultSaveDirResp
F bs.UpdateResultSaveDirResp 1 basic single pb.BasicResp
M bs.FindTaskSlaveListReq
F bs.FindTaskSlaveListReq 1 token single string
F bs.FindTaskSlaveListReq 2 app_type single pb.AppType
F bs.FindTaskSlaveListReq 3 master_id single string
F bs.FindTaskSlaveListReq 4 page single pb.PageReq
F bs.FindTaskSlaveListReq 5 task_type repeated pb.TaskSlaveType
F bs.FindTaskSlaveListReq 6 task_status repeated pb.TaskSlaveStatus
M bs.FindTaskSlaveListResp
F bs.FindTaskSlaveListResp 1 basic single pb.BasicResp
F bs.FindTaskSlaveListResp 2 page single pb.PageResp
F bs.FindTaskSlaveListResp 3 task_list repeated bs.FindTaskSlaveListResp.TaskInfo
F bs.FindTaskSlaveListResp 4 task_status_desc repeated bs.FindTaskSlaveListResp.TaskStatusDesc
F bs.FindTaskSlaveListResp 5 task_type_desc repeated bs.FindTaskSlaveListResp.TaskTypeDesc
M bs.FindTaskSlaveListResp.TaskInfo
F bs.FindTaskSlaveListResp.TaskInfo 1 task_id single string
F bs.FindTaskSlaveListResp.TaskInfo 2 parent_slave_id single string
F bs.FindTaskSlaveListResp.TaskInfo 3 frame_number single int32
F bs.FindTaskSlaveListResp.TaskInfo 4 task_type single pb.TaskSlaveType
F bs.FindTaskSlaveListResp.TaskInfo 5 task_status single pb.TaskSlaveStatus
F bs.FindTaskSlaveListResp.TaskInfo 6 start_time single int64
F bs.FindTaskSlaveListResp.TaskInfo 7 completed_time single int64
F bs.FindTaskSlaveListResp.TaskInfo 8 number_of_rerender single int32
F bs.FindTaskSlaveListResp.TaskInfo 9 consume single bs.FindTaskSlaveListResp.TaskInfo.Consume
F bs.FindTaskSlaveListResp.TaskInfo 10 use_seconds single int32
M bs.FindTaskSlaveListResp.TaskInfo.Consume
F bs.FindTaskSlaveListResp.TaskInfo.Consume 1 virtual single float
F bs.FindTaskSlaveListResp.TaskInfo.Consume 2 real single float
M bs.FindTaskSlaveListResp.TaskStatusDesc
F bs.FindTaskSlaveListResp.TaskStatusDesc 1 status single pb.TaskSlaveStatus
F bs.FindTaskSlaveListResp.TaskStatusDesc 2 desc single string
F bs.FindTaskSlaveListResp.TaskStatusDesc 3 color single string
M bs.FindTaskSlaveListResp.TaskTypeDesc
F bs.FindTaskSlaveListResp.TaskTypeDesc 1 type single pb.TaskSlaveType
F bs.FindTaskSlaveListResp.TaskTypeDesc 2 desc single string
M bs.FindRenderConfigReq
F bs.FindRenderConfigReq 1 token single string
M bs.FindRenderConfigResp
F bs.FindRenderConfigResp 1 basic single pb.BasicResp
F bs.FindRenderConfigResp 2 software_type_list repeated bs.FindRenderConfigResp.SoftwareType
F bs.FindRenderConfigResp 3 software_list repeated bs.FindRenderConfigResp.Software
F bs.FindRenderConfigResp 4 render_env_list repeated bs.FindRenderConfigResp.RenderEnv
F bs.FindRenderConfigResp 5 project_group_list repeated bs.FindRenderConfigResp.ProjectGroup
M bs.FindRenderConfigResp.SoftwareType
F bs.FindRenderConfigResp.SoftwareType 1 app_type single pb.AppType
F bs.FindRenderConfigResp.SoftwareType 2 display_name single string
M bs.FindRenderConfigResp.Software
F bs.FindRenderConfigResp.Software 1 id single int32
F bs.FindRenderConfigResp.Software 2 app_type single pb.AppType
F bs.FindRenderConfigResp.Software 3 app_ver single string
F bs.FindRenderConfigResp.Software 4 display_name single string
F bs.FindRenderConfigResp.Software 5 plugin_list repeated bs.FindRenderConfigResp.Software.Plugin
M bs.FindRenderConfigResp.Software.Plugin
F bs.FindRenderConfigResp.Software.Plugin 1 id single int32
F bs.FindRenderConfigResp.Software.Plugin 2 display_name single string
F bs.FindRenderConfigResp.Software.Plugin 3 is_render single bool
F bs.FindRenderConfigResp.Software.Plugin 4 version_list repeated bs.FindRenderConfigResp.Software.Plugin.Version
M bs.FindRenderConfigResp.Software.Plugin.Version
F bs.FindRenderConfigResp.Software.Plugin.Version 1 id single int32
F bs.FindRenderConfigResp.Software.Plugin.Version 2 display_name single string
M bs.FindRenderConfigResp.RenderEnv
F bs.FindRenderConfigResp.RenderEnv 1 id single int32
F bs.FindRenderConfigResp.RenderEnv 2 app_type single pb.AppType
F bs.FindRenderConfigResp.RenderEnv 3 app_id single int64
F bs.FindRenderConfigResp.RenderEnv 4 display_name single string
F bs.FindRenderConfigResp.RenderEnv 5 plugin_version_id_list repeated int32
F bs.FindRenderConfigResp.RenderEnv 6 is_default single bool
F bs.FindRenderConfigResp.RenderEnv 7 render_output_dir single string
M bs.FindRenderConfigResp.ProjectGroup
F bs.FindRenderConfigResp.ProjectGroup 1 id single int32
F bs.FindRenderConfigResp.ProjectGroup 2 display_name single string
M bs.CreateRenderEnvReq
F bs.CreateRenderEnvReq 1 token single string
F bs.CreateRenderEnvReq 2 render_env single bs.CreateRenderEnvReq.RenderEnv
M bs.CreateRenderEnvReq.RenderEnv
F bs.CreateRenderEnvReq.RenderEnv 1 display_name single string
F bs.CreateRenderEnvReq.RenderEnv 2 app_type single pb.AppType
F bs.CreateRenderEnvReq.RenderEnv 3 app_id single int32
F bs.CreateRenderEnvReq.RenderEnv 4 is_default single bool
F bs.CreateRenderEnvReq.RenderEnv 5 plugin_version_id_list repeated int32
F bs.CreateRenderEnvReq.RenderEnv 6 render_output_dir single string
M bs.CreateRenderEnvResp
F bs.CreateRenderEnvResp 1 basic single pb.BasicResp
F bs.CreateRenderEnvResp 2 render_env_list repeated bs.FindRenderConfigResp.RenderEnv
M bs.UpdateRenderEnvReq
F bs.UpdateRenderEnvReq 1 token single string
F bs.UpdateRenderEnvReq 2 id single int32
F bs.UpdateRenderEnvReq 3 render_env single bs.CreateRenderEnvReq.RenderEnv
M bs.UpdateRenderEnvResp
F bs.UpdateRenderEnvResp 1 basic single pb.BasicResp
F bs.UpdateRenderEnvResp 2 render_env_list repeated bs.FindRenderConfigResp.RenderEnv
M bs.DeleteRenderEnvReq
F bs.DeleteRenderEnvReq 1 token single string
F bs.DeleteRenderEnvReq 2 id single int32
M bs.DeleteRenderEnvResp
F bs.DeleteRenderEnvResp 1 basic single pb.BasicResp
F bs.DeleteRenderEnvResp 2 render_env_list repeated bs.FindRenderConfigResp.RenderEnv
M bs.UpdateTaskRemarkReq
F bs.UpdateTaskRemarkReq 1 token single string
F bs.UpdateTaskRemarkReq 2 task_id single string
F bs.UpdateTaskRemarkReq 3 remark single string
M bs.UpdateTaskRemarkResp
F bs.UpdateTaskRemarkResp 1 basic single pb.BasicResp
M bs.FindUsableNodeTypeListReq
F bs.FindUsableNodeTypeListReq 1 token single string
F bs.FindUsableNodeTypeListReq 2 app_type single pb.AppType
M bs.FindUsableNodeTypeListResp
F bs.FindUsableNodeTypeListResp 1 basic single pb.BasicResp
F bs.FindUsableNodeTypeListResp 2 node_type_list repeated pb.UsableNodeType
M bs.FindTaskUploadConfigReq
F bs.FindTaskUploadConfigReq 1 token single string
F bs.FindTaskUploadConfigReq 2 task_id single string
F bs.FindTaskUploadConfigReq 3 task_json single string
F bs.FindTaskUploadConfigReq 4 clone_task_id single string
M bs.FindTaskUploadConfigResp
F bs.FindTaskUploadConfigResp 1 basic single pb.BasicResp
F bs.FindTaskUploadConfigResp 2 oss_entry single pb.OSSEntry
F bs.FindTaskUploadConfigResp 3 bucket single string
F bs.FindTaskUploadConfigResp 4 resource_prefix single string
F bs.FindTaskUploadConfigResp 5 json_prefix single string
F bs.FindTaskUploadConfigResp 6 origin_json_prefix single string
M bs.NotifyTaskUploadSucceedReq
F bs.NotifyTaskUploadSucceedReq 1 token single string
F bs.NotifyTaskUploadSucceedReq 2 task_id single string
M bs.NotifyTaskUploadSucceedResp
F bs.NotifyTaskUploadSucceedResp 1 basic single pb.BasicResp
M bs.FindTaskCloneConfigReq
F bs.FindTaskCloneConfigReq 1 token single string
F bs.FindTaskCloneConfigReq 2 task_id single string
M bs.FindTaskCloneConfigResp
F bs.FindTaskCloneConfigResp 1 basic single pb.BasicResp
F bs.FindTaskCloneConfigResp 2 task_json single string
F bs.FindTaskCloneConfigResp 3 node_type single pb.NodeType
F bs.FindTaskCloneConfigResp 4 node_type_list repeated pb.UsableNodeType
M bs.FindTaskMasterResultReq
F bs.FindTaskMasterResultReq 1 token single string
F bs.FindTaskMasterResultReq 2 task_id single string
F bs.FindTaskMasterResultReq 3 oss_service single pb.OSSService
M bs.FindTaskMasterResultResp
F bs.FindTaskMasterResultResp 1 basic single pb.BasicResp
F bs.FindTaskMasterResultResp 2 url single string
M bs.FindTaskSlaveResultReq
F bs.FindTaskSlaveResultReq 1 token single string
F bs.FindTaskSlaveResultReq 2 oss_service single pb.OSSService
F bs.FindTaskSlaveResultReq 3 task_ids repeated string
M bs.FindTaskSlaveResultResp
F bs.FindTaskSlaveResultResp 1 basic single pb.BasicResp
F bs.FindTaskSlaveResultResp 2 oss_entry single pb.OSSEntry
F bs.FindTaskSlaveResultResp 3 bucket single string
F bs.FindTaskSlaveResultResp 4 key repeated bs.FindTaskSlaveResultResp.KeyEntry
F bs.FindTaskSlaveResultResp 5 url repeated bs.FindTaskSlaveResultResp.UrlEntry
M bs.FindTaskSlaveResultResp.KeyEntry map_entry
F bs.FindTaskSlaveResultResp.KeyEntry 1 key single string
F bs.FindTaskSlaveResultResp.KeyEntry 2 value single string
M bs.FindTaskSlaveResultResp.UrlEntry map_entry
F bs.FindTaskSlaveResultResp.UrlEntry 1 key single string
F bs.FindTaskSlaveResultResp.UrlEntry 2 value single string
M bs.FindFailedFrameRangeReq
F bs.FindFailedFrameRangeReq 1 token single string
F bs.FindFailedFrameRangeReq 2 task_id single string
M bs.FindFailedFrameRangeResp
F bs.FindFailedFrameRangeResp 1 basic single pb.BasicResp
F bs.FindFailedFrameRangeResp 2 frame_range single string
M bs.FindTaskPreviewReq
F bs.FindTaskPreviewReq 1 token single string
F bs.FindTaskPreviewReq 2 task_id single string
F bs.FindTaskPreviewReq 3 oss_service single pb.OSSService
M bs.FindTaskPreviewResp
F bs.FindTaskPreviewResp 1 basic single pb.BasicResp
F bs.FindTaskPreviewResp 2 url_picture single string
F bs.FindTaskPreviewResp 3 url_progress single string
M bs.ConfirmTestFrameReq
F bs.ConfirmTestFrameReq 1 token single string
F bs.ConfirmTestFrameReq 2 task_id single string
M bs.ConfirmTestFrameResp
F bs.ConfirmTestFrameResp 1 basic single pb.BasicResp
M bs.CancelTaskMasterReq
F bs.CancelTaskMasterReq 1 token single string
F bs.CancelTaskMasterReq 2 task_id single string
M bs.CancelTaskMasterResp
F bs.CancelTaskMasterResp 1 basic single pb.BasicResp
M bs.CancelTaskSlaveReq
F bs.CancelTaskSlaveReq 1 token single string
F bs.CancelTaskSlaveReq 2 master_id single string
F bs.CancelTaskSlaveReq 3 task_list repeated string
M bs.CancelTaskSlaveResp
F bs.CancelTaskSlaveResp 1 basic single pb.BasicResp
M bs.PauseTaskReq
F bs.PauseTaskReq 1 token single string
F bs.PauseTaskReq 2 task_id single string
F bs.PauseTaskReq 3 pause single bool
M bs.PauseTaskResp
F bs.PauseTaskResp 1 basic single pb.BasicResp
M bs.FindTaskUseNodeNumberReq
F bs.FindTaskUseNodeNumberReq 1 token single string
F bs.FindTaskUseNodeNumberReq 2 task_id single string
M bs.FindTaskUseNodeNumberResp
F bs.FindTaskUseNodeNumberResp 1 basic single pb.BasicResp
F bs.FindTaskUseNodeNumberResp 2 number single int32
F bs.FindTaskUseNodeNumberResp 3 max_number single int32
M bs.SetTaskUseNodeNumberReq
F bs.SetTaskUseNodeNumberReq 1 token single string
F bs.SetTaskUseNodeNumberReq 2 task_id single string
F bs.SetTaskUseNodeNumberReq 3 number single int32
M bs.SetTaskUseNodeNumberResp
F bs.SetTaskUseNodeNumberResp 1 basic single pb.BasicResp
M bs.FindRerenderTaskConfigReq
F bs.FindRerenderTaskConfigReq 1 token single string
F bs.FindRerenderTaskConfigReq 2 task_id single string
M bs.FindRerenderTaskConfigResp
F bs.FindRerenderTaskConfigResp 1 basic single pb.BasicResp
F bs.FindRerenderTaskConfigResp 2 node_type single pb.NodeType
F bs.FindRerenderTaskConfigResp 3 node_type_list repeated pb.UsableNodeType
M bs.RerenderTaskReq
F bs.RerenderTaskReq 1 token single string
F bs.RerenderTaskReq 2 master_id single string
F bs.RerenderTaskReq 3 slave_id_list repeated string
F bs.RerenderTaskReq 4 node_type single pb.NodeType
M bs.RerenderTaskResp
F bs.RerenderTaskResp 1 basic single pb.BasicResp
M bs.DeleteTaskReq
F bs.DeleteTaskReq 1 token single string
F bs.DeleteTaskReq 2 task_list repeated string
M bs.DeleteTaskResp
F bs.DeleteTaskResp 1 basic single pb.BasicResp
M bs.NotifyNewTaskCreatedReq
F bs.NotifyNewTaskCreatedReq 1 api_key single string
F bs.NotifyNewTaskCreatedReq 2 user_id single int32
F bs.NotifyNewTaskCreatedReq 3 task_id single string
F bs.NotifyNewTaskCreatedReq 5 camera_name single string
F bs.NotifyNewTaskCreatedReq 6 save_dir single string
F bs.NotifyNewTaskCreatedReq 7 oss_service single pb.OSSService
F bs.NotifyNewTaskCreatedReq 8 scene_name single string
M bs.NotifyNewTaskCreatedResp
F bs.NotifyNewTaskCreatedResp 1 basic single pb.BasicResp
M bs.NotifyUserAssetUpdatedReq
F bs.NotifyUserAssetUpdatedReq 1 api_key single string
F bs.NotifyUserAssetUpdatedReq 2 user_id single int32
M bs.NotifyUserAssetUpdatedResp
F bs.NotifyUserAssetUpdatedResp 1 basic single pb.BasicResp
M bs.NotifyTaskAssetUpdatedReq
F bs.NotifyTaskAssetUpdatedReq 1 api_key single string
F bs.NotifyTaskAssetUpdatedReq 2 user_id single int32
F bs.NotifyTaskAssetUpdatedReq 3 task_id_list repeated string
M bs.NotifyTaskAssetUpdatedResp
F bs.NotifyTaskAssetUpdatedResp 1 basic single pb.BasicResp
M bs.NotifyRenderSoftwareUpdatedReq
F bs.NotifyRenderSoftwareUpdatedReq 1 api_key single string
M bs.NotifyRenderSoftwareUpdatedResp
F bs.NotifyRenderSoftwareUpdatedResp 1 basic single pb.BasicResp
M bs.NotifyTaskCanSyncDownloadReq
F bs.NotifyTaskCanSyncDownloadReq 1 api_key single string
F bs.NotifyTaskCanSyncDownloadReq 2 user_id single int32
F bs.NotifyTaskCanSyncDownloadReq 3 master_id single string
F bs.NotifyTaskCanSyncDownloadReq 4 slave_id single string
F bs.NotifyTaskCanSyncDownloadReq 5 group_slave_number single int32
F bs.NotifyTaskCanSyncDownloadReq 6 pkg_size single int64
M bs.NotifyTaskCanSyncDownloadResp
F bs.NotifyTaskCanSyncDownloadResp 1 basic single pb.BasicResp
M bs.FindUserSyncDownloadListReq
F bs.FindUserSyncDownloadListReq 1 api_key single string
F bs.FindUserSyncDownloadListReq 2 page single pb.PageReq
F bs.FindUserSyncDownloadListReq 3 user_id single int32
F bs.FindUserSyncDownloadListReq 4 master_id single string
M bs.FindUserSyncDownloadListResp
F bs.FindUserSyncDownloadListResp 1 basic single pb.BasicResp
F bs.FindUserSyncDownloadListResp 2 page single pb.PageResp
F bs.FindUserSyncDownloadListResp 3 list repeated bs.FindSyncDownloadListResp.Pkg
M bs.UserConfig
F bs.UserConfig 1 bind_cluster_ip single string
F bs.UserConfig 2 accelerate_oss repeated bs.UserConfig.AccelerateOssEntry
M bs.UserConfig.AccelerateOssEntry map_entry
F bs.UserConfig.AccelerateOssEntry 1 key single int32
F bs.UserConfig.AccelerateOssEntry 2 value single bool
M bs.ConfigUserReq
F bs.ConfigUserReq 1 api_key single string
F bs.ConfigUserReq 2 user_id single int32
F bs.ConfigUserReq 3 config single bs.UserConfig
M bs.ConfigUserResp
F bs.ConfigUserResp 1 basic single pb.BasicResp
M bs.FindUserConfigReq
F bs.FindUserConfigReq 1 api_key single string
F bs.FindUserConfigReq 2 user_id single int32
M bs.FindUserConfigResp
F bs.FindUserConfigResp 1 basic single pb.BasicResp
F bs.FindUserConfigResp 2 config single bs.UserConfig
F bs.FindUserConfigResp 3 update_time single int64
R bs.BS Login bs.LoginReq bs.LoginResp
R bs.BS SyncAsset bs.SyncAssetReq bs.SyncAssetResp
R bs.BS SyncDownload bs.SyncDownloadReq bs.SyncDownloadResp
R bs.BS NotifySyncDownloadStatus bs.NotifySyncDownloadStatusReq bs.NotifySyncDownloadStatusResp
R bs.BS FindSyncDownloadList bs.FindSyncDownloadListReq bs.FindSyncDownloadListResp
R bs.BS PauseSyncDownload bs.PauseSyncDownloadReq bs.PauseSyncDownloadResp
R bs.BS CancelSyncDownload bs.CancelSyncDownloadReq bs.CancelSyncDownloadResp
R bs.BS UpdateResultSaveDir bs.UpdateResultSaveDirReq bs.UpdateResultSaveDirResp
R bs.BS FindTaskSlaveList bs.FindTaskSlaveListReq bs.FindTaskSlaveListResp
R bs.BS FindRenderConfig bs.FindRenderConfigReq bs.FindRenderConfigResp
R bs.BS CreateRenderEnv bs.CreateRenderEnvReq bs.CreateRenderEnvResp
R bs.BS UpdateRenderEnv bs.UpdateRenderEnvReq bs.UpdateRenderEnvResp
R bs.BS DeleteRenderEnv bs.DeleteRenderEnvReq bs.DeleteRenderEnvResp
R bs.BS UpdateTaskRemark bs.UpdateTaskRemarkReq bs.UpdateTaskRemarkResp
R bs.BS FindUsableNodeTypeList bs.FindUsableNodeTypeListReq bs.FindUsableNodeTypeListResp
R bs.BS FindTaskUploadConfig bs.FindTaskUploadConfigReq bs.FindTaskUploadConfigResp
R bs.BS NotifyTaskUploadSucceed bs.NotifyTaskUploadSucceedReq bs.NotifyTaskUploadSucceedResp
R bs.BS FindTaskCloneConfig bs.FindTaskCloneConfigReq bs.FindTaskCloneConfigResp
R bs.BS FindTaskMasterResult bs.FindTaskMasterResultReq bs.FindTaskMasterResultResp
R bs.BS FindTaskSlaveResult bs.FindTaskSlaveResultReq bs.FindTaskSlaveResultResp
R bs.BS FindFailedFrameRange bs.FindFailedFrameRangeReq bs.FindFailedFrameRangeResp
R bs.BS FindTaskPreview bs.FindTaskPreviewReq bs.FindTaskPreviewResp
R bs.BS ConfirmTestFrame bs.ConfirmTestFrameReq bs.ConfirmTestFrameResp
R bs.BS CancelTaskMaster bs.CancelTaskMasterReq bs.CancelTaskMasterResp
R bs.BS CancelTaskSlave bs.CancelTaskSlaveReq bs.CancelTaskSlaveResp
R bs.BS PauseTask bs.PauseTaskReq bs.PauseTaskResp
R bs.BS FindTaskUseNodeNumber bs.FindTaskUseNodeNumberReq bs.FindTaskUseNodeNumberResp
R bs.BS SetTaskUseNodeNumber bs.SetTaskUseNodeNumberReq bs.SetTaskUseNodeNumberResp
R bs.BS FindRerenderTaskConfig bs.FindRerenderTaskConfigReq bs.FindRerenderTaskConfigResp
R bs.BS RerenderTask bs.RerenderTaskReq bs.RerenderTaskResp
R bs.BS DeleteTask bs.DeleteTaskReq bs.DeleteTaskResp
R bs.BS NotifyNewTaskCreated bs.NotifyNewTaskCreatedReq bs.NotifyNewTaskCreatedResp
R bs.BS NotifyUserAssetUpdated bs.NotifyUserAssetUpdatedReq bs.NotifyUserAssetUpdatedResp
R bs.BS NotifyTaskAssetUpdated bs.NotifyTaskAssetUpdatedReq bs.NotifyTaskAssetUpdatedResp
R bs.BS NotifyRenderSoftwareUpdated bs.NotifyRenderSoftwareUpdatedReq bs.NotifyRenderSoftwareUpdatedResp
R bs.BS NotifyTaskCanSyncDownload bs.NotifyTaskCanSyncDownloadReq bs.NotifyTaskCanSyncDownloadResp
R bs.BS FindUserSyncDownloadList bs.FindUserSyncDownloadListReq bs.FindUserSyncDownloadListResp
R bs.BS ConfigUser bs.ConfigUserReq bs.ConfigUserResp
R bs.BS FindUserConfig bs.FindUserConfigReq bs.FindUserConfigResp
)";

} // namespace VendrelProtocolTest
