// Signing out through the user detail leaves the login form without the
// password that signed in.
#include <QLineEdit>
#include <QToolButton>

#include <Utils/MessageBoxSink.h>

#include "PalumoTestKit.h"
#include "WgtPalumo.h"
#include "WgtPalumoLogin.h"
#include "WgtPalumoMain.h"
#include "WgtPalumoUserDetail.h"

namespace PalumoTest {
namespace {

// Fills in the login form, signs in through the page's own slot and signs out through the user
// detail, then checks which of the two fields was cleared. Page 0 is the login page and page 1 the
// main page.
class PalumoSignOut : public PalumoTest {};

TEST_F(PalumoSignOut, SigningOutClearsThePasswordField)
{
    MessageBoxSink sink;
    WgtPalumo* palumo = WgtPalumo::Instance(nullptr);
    auto* login = palumo->findChild<WgtPalumoLogin*>();
    ASSERT_NE(login, nullptr);
    auto* account = login->findChild<QLineEdit*>("leUser");
    auto* password = login->findChild<QLineEdit*>("lePass");
    ASSERT_TRUE(account && password);
    account->setText("13800000000");
    password->setText("demo1234");

    fake.Push("SignIn", SignInReply());
    // Runs the page's own sign-in from the filled fields; calling the login callback directly
    // would bypass them.
    login->SlotLogin();
    ASSERT_TRUE(WaitFor([&]() { return palumo->currentIndex() == 1; }));
    auto* detail = palumo->findChild<WgtPalumoUserDetail*>();
    ASSERT_NE(detail, nullptr);
    detail->findChild<QToolButton*>("btnLogout")->click();
    // The fields are read only once the login page is back, when the sign-out has run its course.
    ASSERT_TRUE(WaitFor([&]() { return palumo->currentIndex() == 0; }));
    EXPECT_TRUE(password->text().isEmpty()) << "the password stays behind: " << password->text().toStdString();
    EXPECT_EQ(account->text(), "13800000000") << "the account is no secret and stays";
}

} // namespace
} // namespace PalumoTest
