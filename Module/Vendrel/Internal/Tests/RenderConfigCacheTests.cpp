// The render configuration cache and the description lookups.
#include <gtest/gtest.h>

#include "SessionTestKit.h"

namespace {

using namespace VendrelTest;

// Takes the application type as a plain number, so a test can group environments without naming an
// enum value.
bs::FindRenderConfigResp_RenderEnv Env(int id, int appType, bool isDefault)
{
    bs::FindRenderConfigResp_RenderEnv env;
    env.set_id(id);
    env.set_app_type(static_cast<pb::AppType>(appType));
    env.set_is_default(isDefault);
    env.set_display_name("env" + std::to_string(id));
    return env;
}

// Adds one software with one plug-in and one version. The plug-in's display name is made from the
// software's id, not its own, so the same plug-in under two softwares can be told apart: plug-in
// 10 is "plugin1" in software 1 and "plugin2" in software 2.
void AddSoftware(bs::FindRenderConfigResp& reply, int id, int pluginId, bool isRender, int versionId,
                 const std::string& versionName)
{
    auto* software = reply.add_software_list();
    software->set_id(id);
    software->set_app_type(pb::APP_TYPE_MAX);
    software->set_app_ver("2024");
    auto* plugin = software->add_plugin_list();
    plugin->set_id(pluginId);
    plugin->set_is_render(isRender);
    plugin->set_display_name("plugin" + std::to_string(id));
    auto* version = plugin->add_version_list();
    version->set_id(versionId);
    version->set_display_name(versionName);
}

// A configuration with deliberate overlaps: softwares 1 and 2 share plug-in 10 and version 100 but
// differ in the render flag and names, which shows which one the cache keeps.
bs::FindRenderConfigResp FullConfig()
{
    bs::FindRenderConfigResp reply;
    reply.mutable_basic()->set_ok(true);
    auto* type = reply.add_software_type_list();
    type->set_app_type(pb::APP_TYPE_MAX);
    type->set_display_name("3ds Max");
    type = reply.add_software_type_list();
    type->set_app_type(pb::APP_TYPE_MYA);
    type->set_display_name("Maya");
    AddSoftware(reply, 1, 10, true, 100, "V-Ray 6");
    AddSoftware(reply, 2, 10, false, 100, "插件 2");
    AddSoftware(reply, 3, 30, true, 300, "Arnold");
    // A (default), B, C (default), D of one type; E of another.
    *reply.add_render_env_list() = Env(1, 2, true);
    *reply.add_render_env_list() = Env(2, 2, false);
    *reply.add_render_env_list() = Env(3, 2, true);
    *reply.add_render_env_list() = Env(4, 2, false);
    *reply.add_render_env_list() = Env(5, 0, false);
    return reply;
}

class RenderConfigCache : public SessionTest {
protected:
    void SetUp() override
    {
        // The base class has to be set up first, since Login() works on the session it provides.
        SessionTest::SetUp();
        ASSERT_TRUE(Login().basic().ok());
    }

    // The reply must be queued before the call that consumes it. The result of the call is
    // ignored, so refused replies can go through here as well.
    void Fill(const bs::FindRenderConfigResp& reply)
    {
        fake.Push("FindRenderConfig", reply);
        session->FindRenderConfig();
    }
};

TEST_F(RenderConfigCache, EmptyBeforeAnyConfig)
{
    // Logging in alone fills none of these values.
    EXPECT_EQ(session->GetUserId(), -1);
    EXPECT_TRUE(session->GetAppTypeName(0).isNull());
    EXPECT_TRUE(session->GetSoftwareList().isEmpty());
    EXPECT_TRUE(session->GetRenderEnvList().isEmpty());
    // An unknown id gives a default message, recognisable by id 0, rather than an error.
    EXPECT_EQ(session->GetSoftware(1).id(), 0);
}

TEST_F(RenderConfigCache, GettersAnswerFromTheCache)
{
    Fill(FullConfig());
    EXPECT_EQ(session->GetAppTypeName(pb::APP_TYPE_MAX), "3ds Max");
    EXPECT_TRUE(session->GetAppTypeName(pb::APP_TYPE_BLD).isNull());
    EXPECT_EQ(session->GetSoftwareList().size(), 3);
    // The type argument does not narrow the result: all three softwares are of type MAX, and
    // asking for UE still returns them.
    EXPECT_EQ(session->GetSoftwareListCopy(pb::APP_TYPE_UE).size(), 3);
    EXPECT_EQ(session->GetSoftware(3).plugin_list(0).id(), 30);
    EXPECT_EQ(session->GetSoftware(99).id(), 0);
    // Plug-in 10 appears in softwares 1 and 2: the later one is kept.
    EXPECT_FALSE(session->GetPlugin(10).is_render());
    EXPECT_EQ(session->GetPlugin(10).display_name(), "plugin2");
    // Version 100 is listed twice as well. The entry from software 2 wins, and it carries the
    // render flag of the plug-in it was found under.
    const auto version = session->GetPluginVersion(100);
    EXPECT_EQ(version.pluginId, 10);
    EXPECT_FALSE(version.isRender);
    EXPECT_EQ(version.displayName, "插件 2");
    EXPECT_TRUE(session->GetPluginVersion(300).isRender);
    const auto missing = session->GetPluginVersion(12345);
    EXPECT_EQ(missing.pluginId, 0);
    EXPECT_FALSE(missing.isRender);
    EXPECT_TRUE(missing.displayName.isEmpty());
}

TEST_F(RenderConfigCache, RenderEnvsByTypeDefaultsFirst)
{
    Fill(FullConfig());
    QList<int> ids;
    for (const auto& env : session->GetRenderEnvListByAppType(2))
        ids << env.id();
    // Defaults are put in front one by one, so the later default comes first: 1 and 3 arrive in
    // that order and come out as 3, 1. The others keep their order behind them, and environment 5
    // is left out because its type is 0.
    EXPECT_EQ(ids, QList<int>({3, 1, 2, 4}));
    EXPECT_TRUE(session->GetRenderEnvListByAppType(6).isEmpty());
    EXPECT_EQ(session->GetRenderEnvList().size(), 5);
}

TEST_F(RenderConfigCache, DefaultProjectGroupOnceThenReplaced)
{
    Fill(FullConfig());
    // The second pass shows that reading the list does not add another default group.
    for (int i = 0; i < 2; ++i) {
        const auto groups = session->GetProjectGroupList();
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(groups[0].id(), 0);
        EXPECT_EQ(groups[0].display_name(), "默认");
    }
    auto reply = FullConfig();
    auto* group = reply.add_project_group_list();
    group->set_id(7);
    group->set_display_name("项目");
    Fill(reply);
    const auto groups = session->GetProjectGroupList();
    // One group, not two: the default stands in only while the configuration brings none.
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].id(), 7);
}

TEST_F(RenderConfigCache, NamesSurviveAndRefusalsChangeNothing)
{
    Fill(FullConfig());
    // This reply names only MAX and lists no software. Type names are merged into the known ones,
    // so Maya stays, while the software list is replaced and becomes empty.
    bs::FindRenderConfigResp later;
    later.mutable_basic()->set_ok(true);
    auto* type = later.add_software_type_list();
    type->set_app_type(pb::APP_TYPE_MAX);
    type->set_display_name("Max 新");
    Fill(later);
    EXPECT_EQ(session->GetAppTypeName(pb::APP_TYPE_MAX), "Max 新");
    EXPECT_EQ(session->GetAppTypeName(pb::APP_TYPE_MYA), "Maya");
    EXPECT_TRUE(session->GetSoftwareList().isEmpty());

    Fill(FullConfig());
    bs::FindRenderConfigResp refused = FullConfig();
    refused.mutable_basic()->set_ok(false);
    // With the environments removed, applying this refused reply by mistake would show as a count
    // of 0 instead of 5.
    refused.clear_render_env_list();
    Fill(refused);
    // A failed call must leave the cache as untouched as a reply that is not ok.
    fake.Push("FindRenderConfig", FakeVendrel::Reply::Error(grpc::StatusCode::UNAVAILABLE, "x"));
    session->FindRenderConfig();
    EXPECT_EQ(session->GetRenderEnvList().size(), 5);
    EXPECT_EQ(session->GetSoftwareList().size(), 3);
}

TEST_F(RenderConfigCache, DescriptionLookupsAndMisses)
{
    auto reply = SyncReply(0);
    auto* asset = reply.mutable_task_asset();
    asset->set_is_dirty(true);
    auto* status = asset->add_task_status_desc();
    // The numbers are cast straight to the enum types because the lookups below are made by plain
    // number.
    status->set_status(static_cast<pb::TaskMasterStatus>(100));
    status->set_desc("已完成");
    status->set_color("#00FF00");
    status->set_is_completed(true);
    auto* node = asset->add_node_type_desc();
    node->set_type(static_cast<pb::NodeType>(3));
    node->set_desc("GPU 节点");
    auto* render = asset->add_render_type_desc();
    render->set_type(static_cast<pb::RenderType>(10000));
    render->set_desc("云解析");
    auto* download = asset->add_sync_download_status_desc();
    download->set_status(static_cast<pb::SyncDownloadStatus>(2));
    download->set_desc("下载中");
    // The descriptions reach the cache through SyncAsset(), not through the render configuration,
    // so this reply is queued for that call.
    fake.Push("SyncAsset", reply);
    session->SyncAsset();

    EXPECT_EQ(session->GetTaskStatusDesc(100).desc(), "已完成");
    EXPECT_TRUE(session->GetTaskStatusDesc(100).is_completed());
    // A miss gives a description with empty texts and false flags, so callers get no separate sign
    // that the status is unknown.
    const auto missing = session->GetTaskStatusDesc(55);
    EXPECT_TRUE(missing.desc().empty());
    EXPECT_TRUE(missing.color().empty());
    EXPECT_FALSE(missing.is_completed());
    EXPECT_FALSE(missing.is_deleted());
    EXPECT_EQ(session->GetNodeTypeDesc(3), "GPU 节点");
    // The node and render type lookups return only the text, so a miss is an empty string.
    EXPECT_TRUE(session->GetNodeTypeDesc(4).isEmpty());
    EXPECT_EQ(session->GetRenderTypeDesc(10000), "云解析");
    EXPECT_TRUE(session->GetRenderTypeDesc(1).isEmpty());
    EXPECT_EQ(session->GetSyncDownloadStatusDesc(2).desc(), "下载中");
    EXPECT_TRUE(session->GetSyncDownloadStatusDesc(9).desc().empty());
}

} // namespace
