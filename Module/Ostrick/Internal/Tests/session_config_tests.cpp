// Render configurations, platform lists, operational messages and the lucky
// spin: requests, mappings, caches and texts.
#include "Common/ostrick_timing.h"
#include "session_test_kit.h"

namespace OstrickTest {
namespace {

class ConfigOperationTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        login();
    }
};

TEST_F(ConfigOperationTest, ChangesSendTheirFields)
{
    QString error;
    const SessionRe::CreateConfig config{"配置一", 1, 33, {5, 6}, true};
    ASSERT_TRUE(session()->createRenderConfig(config, &error));
    const auto create = firstRequest<pb::CreateRenderConfigRequest>("CreateRenderConfig");
    EXPECT_EQ(create.name(), "配置一");
    EXPECT_EQ(create.softwaretype(), pb::C4D);
    EXPECT_EQ(create.softwareid(), 33);
    ASSERT_EQ(create.plugins_size(), 2);
    EXPECT_EQ(create.plugins(1), 6);
    EXPECT_FALSE(create.isdefault());

    ASSERT_TRUE(session()->modifyRenderConfig(9, config, &error));
    const auto modify = firstRequest<pb::ModifyRenderConfigRequest>("ModifyRenderConfig");
    EXPECT_EQ(modify.id(), 9);
    EXPECT_EQ(modify.name(), "配置一");
    EXPECT_TRUE(modify.isdefault());
    EXPECT_EQ(modify.softwareid(), 33);
    EXPECT_EQ(modify.plugins_size(), 2);
    EXPECT_EQ(logs->LinesStartingWith("grpc 修改： 配置一 softId: 33").size(), 1u);

    ASSERT_TRUE(session()->deleteRenderConfig(4, &error));
    EXPECT_EQ(firstRequest<pb::DeleteRenderConfigRequest>("DeleteRenderConfig").configid(), 4);
    EXPECT_EQ(logs->LinesStartingWith("GRPC请求删除插件成功  configID: 4").size(), 1u);

    // A refusal of a change makes no HTTP attempt.
    fake->ClearCalls();
    fake->Push("CreateRenderConfig", refusal<pb::CreateRenderConfigResponse>("重名"));
    EXPECT_FALSE(session()->createRenderConfig(config, &error));
    EXPECT_EQ(error, "重名");
    EXPECT_EQ(fake->CallCount("CreateRenderConfig"), 1u);
}

pb::FindRenderConfigListResponse configList(const std::vector<std::tuple<int, int, bool>>& entries)
{
    pb::FindRenderConfigListResponse reply;
    reply.mutable_basic()->set_ok(true);
    for (const auto& [id, type, isDefault] : entries) {
        pb::RenderConfig* config = reply.add_configlist();
        config->set_id(id);
        config->set_softwaretype(pb::AppType(type));
        config->set_isdefault(isDefault);
        config->set_name("c" + std::to_string(id));
        pb::RenderPluginVersion* plugin = config->add_plugins();
        plugin->set_id(100 + id);
        plugin->set_name("v");
        plugin->set_installname("i");
    }
    return reply;
}

QList<int> ids(const QList<SessionRe::RenderConfig>& configs)
{
    QList<int> list;
    for (const auto& config : configs)
        list.append(config.id);
    return list;
}

TEST_F(ConfigOperationTest, ConfigurationsOrderDefaultsFirst)
{
    const struct {
        const char* name;
        std::vector<std::tuple<int, int, bool>> entries;
        QList<int> order;
        QList<int> type0;
        QList<int> type1;
    } cases[] = {
        {"defaults 5 and 7", {{7, 0, true}, {3, 1, false}, {5, 0, true}}, {7, 5, 3}, {7, 5}, {3}},
        {"no default", {{7, 0, false}, {3, 1, false}, {5, 0, false}}, {3, 5, 7}, {5, 7}, {3}},
        {"empty", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake->ClearCalls();
        fake->Push("FindRenderConfigList", configList(c.entries));
        QList<SessionRe::RenderConfig> configs;
        QString error;
        ASSERT_TRUE(session()->findRenderConfigList(&configs, &error));
        EXPECT_EQ(ids(configs), c.order);
        EXPECT_EQ(ids(session()->cachedRenderConfigs(0)), c.type0);
        EXPECT_EQ(ids(session()->cachedRenderConfigs(1)), c.type1);
        // The HTTP-first pair: the first attempt goes over HTTP.
        EXPECT_EQ(fake->Calls("FindRenderConfigList").front().transport, "http");
    }
    fake->Push("FindRenderConfigList", configList({{8, 2, false}}));
    QList<SessionRe::RenderConfig> configs;
    QString error;
    ASSERT_TRUE(session()->findRenderConfigList(&configs, &error));
    ASSERT_EQ(configs.size(), 1);
    EXPECT_EQ(configs[0].name, "c8");
    ASSERT_EQ(configs[0].plugins.size(), 1);
    EXPECT_EQ(configs[0].plugins[0].id, 108);
    EXPECT_EQ(configs[0].plugins[0].installName, "i");
    EXPECT_EQ(configs[0].plugins[0].pluginType, 0);
}

TEST_F(ConfigOperationTest, SoftwareListAndItsCaches)
{
    pb::FindPlatformRenderSoftwareResponse software;
    software.mutable_basic()->set_ok(true);
    for (const auto& [id, name] :
         std::vector<std::pair<int, std::string>>{{10, "3ds Max"}, {11, "3ds Max"}, {12, "C4D"}}) {
        pb::RenderSoftware* entry = software.add_software();
        entry->set_id(id);
        entry->set_name(name);
        entry->set_version("2024");
        entry->set_type(pb::Max);
    }
    fake->Push("FindPlatformRenderSoftware", software);
    QList<SessionRe::RenderSoftware> list;
    QString error;
    ASSERT_TRUE(session()->findPlatformRenderSoftware(&list, &error));
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(session()->renderSoftwareList().size(), 3);
    EXPECT_EQ(session()->softwareIdByName().value("3ds Max"), 11);
    EXPECT_EQ(session()->softwareName(10), "3ds Max");
    EXPECT_EQ(session()->softwareName(11), "3ds Max");
    EXPECT_EQ(session()->softwareName(99), "None");

    // A refusal ends at once and keeps the caller's list as passed.
    fake->Push("FindPlatformRenderSoftware", refusal<pb::FindPlatformRenderSoftwareResponse>("维护中"));
    QList<SessionRe::RenderSoftware> passed = {{1, 0, "mine", "1"}};
    EXPECT_FALSE(session()->findPlatformRenderSoftware(&passed, &error));
    EXPECT_EQ(error, "维护中");
    ASSERT_EQ(session()->renderSoftwareList().size(), 1);
    EXPECT_EQ(session()->renderSoftwareList()[0].name, "mine");
    EXPECT_EQ(session()->softwareIdByName().value("C4D"), 12);

    // Attempts used up: the cache stays, the last (HTTP) text stands.
    fake->Set("FindPlatformRenderSoftware", down());
    QList<SessionRe::RenderSoftware> none;
    EXPECT_FALSE(session()->findPlatformRenderSoftware(&none, &error));
    EXPECT_EQ(error, "获取支持的软件列表失败。\n网络状态不佳，请重新登录客户端。");
    EXPECT_EQ(pauseCount(), 10);
    EXPECT_EQ(session()->renderSoftwareList().size(), 1);
}

pb::FindPlatformRenderPluginResponse pluginReply(int pluginType, const std::vector<int>& versions)
{
    pb::FindPlatformRenderPluginResponse reply;
    reply.mutable_basic()->set_ok(true);
    pb::RenderPlugin* plugin = reply.add_plugin();
    plugin->set_id(1);
    plugin->set_type(pb::PluginType(pluginType));
    plugin->set_name("V-Ray");
    for (const int id : versions) {
        pb::RenderPluginVersion* version = plugin->add_versions();
        version->set_id(id);
        version->set_name("6." + std::to_string(id));
        version->set_installname("vray" + std::to_string(id));
    }
    return reply;
}

TEST_F(ConfigOperationTest, PluginListAndKinds)
{
    fake->Push("FindPlatformRenderPlugin", pluginReply(1, {50, 51}));
    QList<SessionRe::RenderPlugin> plugins;
    QString error;
    ASSERT_TRUE(session()->findPlatformRenderPlugin(33, &plugins, &error));
    EXPECT_EQ(firstRequest<pb::FindPlatformRenderPluginRequest>("FindPlatformRenderPlugin").softwareid(), 33);
    ASSERT_EQ(plugins.size(), 1);
    EXPECT_EQ(plugins[0].type, 1);
    ASSERT_EQ(plugins[0].versions.size(), 2);
    EXPECT_EQ(plugins[0].versions[1].installName, "vray51");
    EXPECT_EQ(plugins[0].versions[1].pluginType, 1);
    EXPECT_EQ(session()->pluginTypeByVersionId().value(50), 1);

    fake->Push("FindPlatformRenderPlugin", pluginReply(2, {50}));
    ASSERT_TRUE(session()->findPlatformRenderPlugin(34, &plugins, &error));
    EXPECT_EQ(plugins.size(), 2);
    EXPECT_EQ(session()->pluginTypeByVersionId().value(50), 2);
    EXPECT_EQ(session()->pluginTypeByVersionId().value(51), 1);
}

TEST_F(ConfigOperationTest, OperationalMessages)
{
    pb::GetOperationalMessageResponse reply;
    reply.mutable_basic()->set_ok(true);
    auto* text = reply.add_textmsg();
    text->set_content("公告");
    text->set_jumpurl("http://j1");
    reply.add_imagemsg()->set_content("http://img");
    reply.set_customerqqurl("qq");
    reply.set_publicwechatcodeurl("wx");
    // A gRPC refusal is followed by the HTTP attempt.
    fake->Push("GetOperationalMessage", refusal<pb::GetOperationalMessageResponse>("no"));
    fake->Push("GetOperationalMessage", reply);
    SessionRe::OperationalMessage message;
    QString error;
    ASSERT_TRUE(session()->getOperationalMessage(&message, &error));
    EXPECT_EQ(fake->CallCount("GetOperationalMessage"), 2u);
    ASSERT_EQ(message.textMessages.size(), 1);
    EXPECT_EQ(message.textMessages[0].content, "公告");
    EXPECT_EQ(message.textMessages[0].jumpUrl, "http://j1");
    ASSERT_EQ(message.imageMessages.size(), 1);
    EXPECT_EQ(message.customerQQUrl, "qq");
    EXPECT_EQ(message.publicWechatCodeUrl, "wx");
}

TEST_F(ConfigOperationTest, LuckySpin)
{
    pb::FindLuckySpinRemainingResponse remaining;
    remaining.mutable_basic()->set_ok(true);
    remaining.set_remaining(3);
    fake->Push("FindLuckySpinRemaining", remaining);
    int count = 0;
    QString error;
    ASSERT_TRUE(session()->findLuckySpinRemaining(&count, &error));
    EXPECT_EQ(count, 3);

    pb::LuckySpinLotteryResponse lottery;
    lottery.mutable_basic()->set_ok(true);
    lottery.set_ticketcode(2006);
    lottery.set_ticketdescription("96线程5折渲染券");
    fake->Push("LuckySpinLottery", lottery);
    int code = 0;
    QString description;
    ASSERT_TRUE(session()->luckySpinLottery(&code, &description, &error));
    EXPECT_EQ(code, 2006);
    EXPECT_EQ(description, "96线程5折渲染券");

    // Each transport names the operation its own way.
    fake->Set("FindLuckySpinRemaining", down());
    EXPECT_FALSE(session()->findLuckySpinRemaining(&count, &error));
    EXPECT_TRUE(error.startsWith("获取大转盘抽奖次数失败\n")) << error.toStdString();
    EXPECT_EQ(logs->LinesStartingWith("获取大转盘抽奖次数 gRPC 错误: 14 down").size(), 1u);
    EXPECT_EQ(count, 3);
}

} // namespace
} // namespace OstrickTest
