// The login procedure against the fake service, and the page's links.
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include <Utils/Settings.h>

#include "Controller/Controller.h"
#include "PagesTestKit.h"
#include "Session/WebSite.h"
#include "WgtVendrelLogin.h"

namespace {

using namespace std::chrono_literals;

// Calls the static login procedure against a fake service that answers from replies the test
// supplies and records the calls it receives. The cases follow the order of a login: Login, then
// FindRenderConfig, then the asset sync, with a failure in either of the first two ending it
// there. After a failure the shared helper signs in again in the same session, to show that
// nothing was left running. The remaining cases build the page itself and check its links and the
// signal it passes to the controller.
class WgtVendrelLoginTest : public VendrelTest::SessionTest {
protected:
    // Signs in successfully after a failed attempt. The sync starts with a
    // call before the login returns, so the first sync call the service sees
    // must come after this login: one the failed attempt had started would
    // have come before it.
    void ExpectTheNextLoginSyncsFirst()
    {
        fake.Push("Login", VendrelTest::LoginReply("token-0123456789abcdef-rest"));
        fake.Push("FindRenderConfig", PagesTest::RenderConfig());
        fake.Set("SyncAsset", VendrelTest::SyncReply(100));
        ASSERT_TRUE(WgtVendrelLogin::LoginImpl("customer", "secret"));
        // One copy of the list is taken, so both searches index the same calls even if the sync
        // adds more meanwhile.
        const auto calls = fake.Calls();
        const auto firstSync =
            std::find_if(calls.begin(), calls.end(), [](const auto& call) { return call.method == "SyncAsset"; });
        ASSERT_NE(firstSync, calls.end());
        // Searching from the back finds the latest Login, which is the successful one and not the
        // refused attempt before it.
        const auto lastLogin =
            std::find_if(calls.rbegin(), calls.rend(), [](const auto& call) { return call.method == "Login"; });
        // Both sides are positions from the front. With Login, Login, FindRenderConfig, SyncAsset
        // the first sync is at 3; the reverse iterator is 2 from rbegin, so rend minus it minus 1
        // gives 4 - 2 - 1 = 1, and 3 > 1 holds.
        EXPECT_GT(firstSync - calls.begin(), calls.rend() - lastLogin - 1);
    }
};

bs::LoginResp Refused(const std::string& text)
{
    // The refusal is an ordinary reply whose basic part says not ok, so it tests the service's
    // answer and not a transport failure.
    bs::LoginResp reply;
    reply.mutable_basic()->set_ok(false);
    reply.mutable_basic()->set_msg(text);
    return reply;
}

TEST_F(WgtVendrelLoginTest, RefusedLoginReturnsTheServiceTextAndGoesNoFurther)
{
    fake.Push("Login", Refused("用户名或密码错误"));
    const auto result = WgtVendrelLogin::LoginImpl("customer", "wrong");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "用户名或密码错误");
    EXPECT_TRUE(fake.Calls("FindRenderConfig").empty());
    EXPECT_TRUE(fake.Calls("SyncAsset").empty());
    ExpectTheNextLoginSyncsFirst();
}

TEST_F(WgtVendrelLoginTest, FailedConfigurationIsReportedWithoutSync)
{
    fake.Push("Login", VendrelTest::LoginReply("token-0123456789abcdef-rest"));
    bs::FindRenderConfigResp config;
    config.mutable_basic()->set_ok(false);
    config.mutable_basic()->set_msg("配置服务维护中");
    fake.Push("FindRenderConfig", config);
    const auto result = WgtVendrelLogin::LoginImpl("customer", "secret");
    ASSERT_FALSE(result);
    // Unlike a refused login, whose text is returned bare, a configuration failure gets a prefix
    // naming the step that failed.
    EXPECT_EQ(result.error(), "获取渲染配置失败, 配置服务维护中");
    EXPECT_TRUE(fake.Calls("SyncAsset").empty());
    ExpectTheNextLoginSyncsFirst();
}

TEST_F(WgtVendrelLoginTest, SuccessStartsTheSyncAndPassesEmptyFieldsOn)
{
    fake.Push("Login", VendrelTest::LoginReply("token-0123456789abcdef-rest"));
    fake.Push("FindRenderConfig", PagesTest::RenderConfig());
    fake.Set("SyncAsset", VendrelTest::SyncReply(100));
    ASSERT_TRUE(WgtVendrelLogin::LoginImpl("", ""));
    EXPECT_EQ(fake.Calls("Login").at(0).As<bs::LoginReq>().user(), "");
    // The sync runs on after LoginImpl returns, so its call is waited for and not read at once.
    EXPECT_TRUE(fake.WaitForCalls("SyncAsset", 1, 30s));
    EXPECT_EQ(session->GetAppTypeName(3), "Blender");
}

TEST_F(WgtVendrelLoginTest, LinksUseTheWebHostOverHttps)
{
    Settings::Instance()->Set("Vendrel", WebSite::kWebHost, "http://www.site.test/ignored");
    WgtVendrelLogin page(nullptr);
    const auto& arguments = page.GetArguments();
    EXPECT_EQ(arguments.appName, "Vendrel");
    EXPECT_EQ(arguments.logo, ":/Image/Vendrel/LogoBanner.png");
    EXPECT_EQ(arguments.userNoticeUrl, "https://www.site.test/price.html");
    EXPECT_EQ(arguments.registerUrl, "https://www.site.test/member/account/register.html");
    EXPECT_EQ(arguments.forgetPasswordUrl, "https://www.site.test/member/account/forget.html");
    EXPECT_EQ(arguments.webSiteUrl, "https://www.site.test");
    EXPECT_EQ(arguments.priceUrl, "https://www.site.test/index/price/index.html");
    EXPECT_EQ(arguments.helpUrl, "https://www.site.test/index/help/index.html");
    EXPECT_EQ(arguments.customerServiceUrl, "https://www.site.test/index/help/index.html?id=38");
    EXPECT_EQ(arguments.productCode, "Vendrel");
    EXPECT_TRUE(arguments.login);
    EXPECT_FALSE(page.HasQrLogin());
}

TEST_F(WgtVendrelLoginTest, LinksOpenTheWebHostSetWhenClicked)
{
    Settings::Instance()->Set("Vendrel", WebSite::kWebHost, "www.old.test");
    WgtVendrelLogin page(nullptr);
    Settings::Instance()->Set("Vendrel", WebSite::kWebHost, "www.new.test");
    PagesTest::LinkCatcher links;
    page.findChild<QToolButton*>("btnRegister")->click();
    ASSERT_EQ(links.urls.size(), 1);
    EXPECT_EQ(links.urls[0], QUrl("https://www.new.test/member/account/register.html"));
}

TEST_F(WgtVendrelLoginTest, ARefusedPortReadsAsASentenceWithTheRawTextInTheLog)
{
    // Both the configuration host and the service port point at closed ports, so the refusal comes
    // whichever one the login contacts first.
    VendrelTest::SetConfigHost(QString("http://127.0.0.1:%1").arg(VendrelTest::ClosedPort()));
    VendrelTest::SetServicePort(VendrelTest::ClosedPort());
    VendrelTest::LogCapture log;
    const auto result = WgtVendrelLogin::LoginImpl("customer", "secret");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "请求服务器失败: 无法连接服务器，请检查网络连接后重试。");
    EXPECT_TRUE(log.Contains("Connection refused")) << "the raw text goes to the log";
}

TEST_F(WgtVendrelLoginTest, SignInIsForwardedToTheController)
{
    WgtVendrelLogin page(nullptr);
    int succeeded = 0;
    // The page is the connection's context object, so the lambda is disconnected with it and
    // cannot touch the local counter after the test.
    QObject::connect(Controller::Instance(), &Controller::SglLoginSucceed, &page, [&] { ++succeeded; });
    emit page.SglLoginSucceed();
    EXPECT_EQ(succeeded, 1);
}

} // namespace
