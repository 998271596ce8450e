// The module controller's platform lists, render configurations and
// operational messages: what reaches the signals, the log and the dialogs.
#include <QSignalSpy>
#include <QTest>

#include "Common/controller.h"
#include "WgtOstrick.h"
#include "Pages/main_page_widget.h"
#include "Support/Wait.h"
#include "application/application.h"
#include "module_test_kit.h"

namespace {

using namespace std::chrono_literals;
using OstrickTest::ModuleTest;
using Kind = MessageBoxSink::Kind;

// Each test starts with the module built and login() done, so a call on app goes straight to the
// fake service. login() does not announce the login: a test that needs the page change or the
// first sync emits SglLoginSucceed itself.
class ApplicationListsTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        module();
        login();
        app = Application::instance();
    }

    // The reply succeeds and keeps the order given. An empty vector is therefore a successful
    // answer with no software, not a failed call.
    void serveSoftware(const std::vector<std::pair<int, std::string>>& software)
    {
        pb::FindPlatformRenderSoftwareResponse reply;
        reply.mutable_basic()->set_ok(true);
        for (const auto& [id, name] : software) {
            pb::RenderSoftware* entry = reply.add_software();
            entry->set_id(id);
            entry->set_name(name);
        }
        fake->Set("FindPlatformRenderSoftware", reply);
    }

    Application* app = nullptr;
};

TEST_F(ApplicationListsTest, AnEmptySoftwareListGoesStraightToTheConfigurations)
{
    serveSoftware({});
    QSignalSpy software(mainPage(), &MainPageWidget::sglFindRenderSoftwareList);
    QSignalSpy allPlugins(app, &Application::sglFindAllPlatformRenderPluginEnd);
    QSignalSpy configs(mainPage(), &MainPageWidget::sglFindRenderConfigList);
    app->findRenderSoftwareList();
    // QSignalSpy::wait() counts only signals that come while it waits, so it suits a fetch that
    // answers later through the event loop. The configuration list is the last step of the chain,
    // so the counts below need no wait of their own.
    ASSERT_TRUE(configs.wait(30000));
    ASSERT_EQ(software.count(), 1);
    EXPECT_TRUE(software[0][0].value<QList<SessionRe::RenderSoftware>>().isEmpty());
    // With no software there is nothing to ask plugins for, yet the signal that ends the plugin
    // pass must still come once, or a listener would wait forever.
    EXPECT_EQ(allPlugins.count(), 1);
    EXPECT_EQ(fake->CallCount("FindPlatformRenderPlugin"), 0u);
    EXPECT_TRUE(logs->Contains("软件数量：0"));
}

TEST_F(ApplicationListsTest, ASecondSoftwareFailingTakesTheModuleOfflineOnce)
{
    // This moves the module to page 1, so the later wait for page 0 sees a real change.
    emit Controller::instance()->SglLoginSucceed();
    serveSoftware({{1, "3ds Max"}, {2, "Cinema 4D"}, {3, "Blender"}});
    // The answer depends on the software id: 1 and 3 get one plugin, 2 fails. The failure sits in
    // the middle to show that the pass goes on after it.
    fake->SetHandler("FindPlatformRenderPlugin", [](const FakeOstrick::CallRecord& call) {
        if (call.As<pb::FindPlatformRenderPluginRequest>().softwareid() != 2) {
            pb::FindPlatformRenderPluginResponse ok;
            ok.mutable_basic()->set_ok(true);
            ok.add_plugin()->set_name("V-Ray");
            return FakeOstrick::Reply::Of(ok);
        }
        return OstrickTest::down();
    });
    QSignalSpy plugins(mainPage(), &MainPageWidget::sglFindPlatformRenderPluginEnd);
    QSignalSpy configs(mainPage(), &MainPageWidget::sglFindRenderConfigList);
    app->findRenderSoftwareList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return configs.count() == 1; }, 30000));
    // Three requests give two signals, for ids 1 and 3. The failed id 2 sends none and leaves only
    // its log line.
    ASSERT_EQ(plugins.count(), 2);
    EXPECT_EQ(plugins[0][0].value<SessionRe::RenderSoftware>().id, 1);
    EXPECT_EQ(plugins[1][0].value<SessionRe::RenderSoftware>().id, 3);
    EXPECT_TRUE(logs->Contains("支持的插件获取失败！software: Cinema 4D"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return module()->currentIndex() == 0; }, 30000));
    EXPECT_EQ(sink->Shown(Kind::Warning).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Warning)[0].title, "下线通知");
}

TEST_F(ApplicationListsTest, AnOfflineNoticeAfterSignOutIsOnlyLogged)
{
    serveSoftware({{1, "3ds Max"}, {2, "Cinema 4D"}});
    // Both software entries fail here, so going offline is asked for twice.
    fake->Set("FindPlatformRenderPlugin", OstrickTest::down());
    QSignalSpy configs(mainPage(), &MainPageWidget::sglFindRenderConfigList);
    app->findRenderSoftwareList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return configs.count() == 1; }, 30000));
    // The plugin pass posts its offline calls before it ends and the
    // configurations are fetched: they have run once the posted events have.
    ASSERT_TRUE(OstrickTest::postedEventsRan());
    // Two failures but one dialog: the first signs the module out, and the second finds it offline
    // and only writes the log line below.
    EXPECT_EQ(sink->Shown(Kind::Warning).size(), 1);
    EXPECT_TRUE(logs->Contains("已下线，不再提示"));
}

TEST_F(ApplicationListsTest, ARefusedCreateShowsTheServiceTextAndFetchesNoList)
{
    // This is an answer from the service with its own text, unlike down(). That text must reach
    // the dialog unchanged, under the module's own title.
    fake->Set("CreateRenderConfig", OstrickTest::refusal<pb::CreateRenderConfigResponse>("名称重复"));
    QSignalSpy failures(app, &Application::sglCreateRenderConfigFailure);
    SessionRe::CreateConfig config;
    config.name = "场景A";
    app->slotCreateRenderConfig(config);
    // The condition looks at the dialogs already shown, so it also holds if the dialog came before
    // the wait began.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sink->Shown(Kind::Error).isEmpty(); }, 30000));
    EXPECT_EQ(failures.count(), 1);
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "创建渲染配置失败");
    EXPECT_EQ(sink->Shown(Kind::Error)[0].text, "名称重复");
    EXPECT_EQ(sink->Shown(Kind::Error)[0].button, "我已知晓");
    EXPECT_TRUE(logs->Contains("创建渲染配置失败！ name:场景A"));
    // The refetch would follow a success signal, which the one call's
    // failure excludes; a posted one would have run by now.
    ASSERT_TRUE(OstrickTest::postedEventsRan());
    EXPECT_EQ(fake->CallCount("FindRenderConfigList"), 0u);
}

TEST_F(ApplicationListsTest, DeletingLogsFirstAndRefetchesTheList)
{
    QSignalSpy configs(mainPage(), &MainPageWidget::sglFindRenderConfigList);
    app->slotDeleteRenderConfig(42);
    // No event loop turn lies between the slot and this check, so the line must be written by the
    // slot itself and not when the reply arrives.
    EXPECT_TRUE(logs->Contains("开始删除渲染配置  configId: 42"));
    ASSERT_TRUE(configs.wait(30000));
    EXPECT_EQ(fake->CallCount("DeleteRenderConfig"), 1u);
    EXPECT_EQ(firstRequest<pb::DeleteRenderConfigRequest>("DeleteRenderConfig").configid(), 42);
}

TEST_F(ApplicationListsTest, TextNoticesKeepDuplicatesAndTheLaterLink)
{
    SessionRe::OperationalMessage message;
    // Both notices have the same text and differ only in the link. A container keyed by text alone
    // would drop one of them, and one of the two log lines would be missing.
    message.textMessages = {{"充值优惠", "U1"}, {"充值优惠", "U2"}};
    app->showAdvertising(message);
    EXPECT_TRUE(logs->Contains("文字消息  U1 : 充值优惠"));
    EXPECT_TRUE(logs->Contains("文字消息  U2 : 充值优惠"));
}

TEST_F(ApplicationListsTest, AFailedMessageFetchIsSilent)
{
    fake->Set("GetOperationalMessage", OstrickTest::down());
    QSignalSpy messages(app, &Application::sglGetOperationalMessageCompleted);
    emit Controller::instance()->SglLoginSucceed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs->Contains("开始获取运营信息"); }, 30000));
    // The node type request comes after the message fetch in the follow-ups, so its arrival shows
    // that the failed fetch does not stop the rest.
    ASSERT_TRUE(callsReach("FindUsableNodeType", 1));
    // The fetch tries gRPC, then HTTP; the HTTP failure's log line is the
    // fetch's last step, and what it posted has run once the posted events have.
    ASSERT_TRUE(TestKit::WaitFor([&] { return logs->Contains("获取运营消息 http 错误"); }));
    ASSERT_TRUE(OstrickTest::postedEventsRan());
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(sink->Shown().isEmpty());
}

} // namespace
