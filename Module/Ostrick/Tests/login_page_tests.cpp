// The sign-in page: the brand's texts and links, the session's login as its
// callback, and the hand-over of a success to the hub.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "Common/controller.h"
#include "Pages/login_widget.h"
#include "Common/session_settings.h"
#include "WgtOstrick.h"
#include "module_test_kit.h"

namespace {

using OstrickTest::ModuleTest;

class LoginPageTest : public ModuleTest {};

TEST_F(LoginPageTest, TheTenTextsComeFromTheSettings)
{
    OstrickTest::setSetting(sessionSettings::kWebSite, "www.site.test/");
    OstrickTest::setSetting(sessionSettings::kCustomerServiceUrl, "https://chat.site.test/room");
    WgtOstrickLogin page;
    const WgtLogin::Arguments& a = page.GetArguments();
    EXPECT_EQ(a.appName, "Ostrick");
    EXPECT_EQ(a.logo, ":/Image/Ostrick/LogoBanner.png");
    EXPECT_EQ(a.userNoticeUrl, "http://www.site.test/index/index/price#clientUserNoice");
    EXPECT_EQ(a.registerUrl, "http://www.site.test/member/passport/signin");
    EXPECT_EQ(a.forgetPasswordUrl, "http://www.site.test/member/passport/findpwd");
    EXPECT_EQ(a.webSiteUrl, "http://www.site.test");
    EXPECT_EQ(a.priceUrl, "http://www.site.test/index/index/price");
    EXPECT_EQ(a.helpUrl, "http://www.site.test");
    EXPECT_EQ(a.customerServiceUrl, "https://chat.site.test/room");
    EXPECT_EQ(a.productCode, "Ostrick");
    EXPECT_TRUE(a.login);
    EXPECT_FALSE(a.qrCode);
    EXPECT_FALSE(a.scanResult);
    EXPECT_FALSE(a.openIdLogin);
}

TEST_F(LoginPageTest, ARefusalKeepsTheServiceTextAndSignalsNothing)
{
    QSignalSpy succeeded(Controller::instance(), &Controller::SglLoginSucceed);
    fake->Set("Login", OstrickTest::refusal<pb::LoginResponse>("账号或密码错误"));
    const auto result = WgtOstrickLogin::login("", "");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "账号或密码错误");
    // The empty account goes out as it is, enciphered like any other.
    EXPECT_EQ(firstRequest<pb::LoginRequest>("Login").loginid(),
              sessionRe::encryptLoginField({}, sessionSettings::loginFieldKey()).toStdString());
    // The login returns its result: a success would have been posted by then.
    ASSERT_TRUE(OstrickTest::postedEventsRan());
    EXPECT_EQ(succeeded.count(), 0);
}

TEST_F(LoginPageTest, ASignInThroughTheFormGivesOneSuccessAndTheMainPage)
{
    WgtOstrick* root = module();
    auto* page = qobject_cast<WgtOstrickLogin*>(root->widget(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(OstrickTest::saveScreenshot(root, "login_page").size(), root->size());
    QSignalSpy succeeded(Controller::instance(), &Controller::SglLoginSucceed);
    pb::LoginResponse reply;
    reply.mutable_basic()->set_ok(true);
    reply.set_sessiontoken("tok-0123456789abcdef");
    reply.set_userid(9);
    fake->Set("Login", reply);
    fake->Set("SyncAssets", OstrickTest::syncReply(30, "小明", {}));
    const QList<QLineEdit*> fields = page->findChildren<QLineEdit*>();
    ASSERT_GE(fields.size(), 2);
    fields[0]->setText("user@example.com");
    fields[1]->setText("secret");
    page->SlotLogin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->currentIndex() == 1; }, 30000));
    // A second success would be posted with the first one's.
    ASSERT_TRUE(OstrickTest::postedEventsRan());
    EXPECT_EQ(succeeded.count(), 1);
    EXPECT_EQ(session()->userId(), 9);
}

} // namespace
