// Signing out through the user detail's "退出登录" leaves the login form
// without the password that signed in.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Pages/login_widget.h"
#include "WgtOstrick.h"
#include "Widgets/user_detail_widget.h"
#include "module_test_kit.h"

namespace {

using OstrickTest::ModuleTest;

class SignOutTest : public ModuleTest {};

TEST_F(SignOutTest, SigningOutClearsThePasswordField)
{
    WgtOstrick* root = module();
    auto* page = qobject_cast<WgtOstrickLogin*>(root->widget(0));
    ASSERT_NE(page, nullptr);
    auto* account = page->findChild<QLineEdit*>("leUser");
    auto* password = page->findChild<QLineEdit*>("lePass");
    ASSERT_TRUE(account && password);
    pb::LoginResponse reply;
    reply.mutable_basic()->set_ok(true);
    reply.set_sessiontoken("tok-0123456789abcdef");
    reply.set_userid(9);
    // Both replies are in place before SlotLogin() starts the sign-in that needs them.
    fake->Set("Login", reply);
    fake->Set("SyncAssets", OstrickTest::syncReply(30, "小明", {}));
    account->setText("user@example.com");
    // A non-empty password is needed here, or the final check would pass without anything being
    // cleared.
    password->setText("secret");
    page->SlotLogin();
    // Page 1 marks a finished sign-in; clicking the button earlier would not test signing out of a
    // session.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->currentIndex() == 1; }, 30000));

    UserDetailWidget::instance()->findChild<QPushButton*>("btnLogOut")->click();
    // The field is read only once the login form, page 0, is current again, so clearing must have
    // happened by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->currentIndex() == 0; }, 30000));
    EXPECT_TRUE(password->text().isEmpty()) << "the password stays behind: " << password->text().toStdString();
    EXPECT_EQ(account->text(), "user@example.com") << "the account is no secret and stays";
}

} // namespace
