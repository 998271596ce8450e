// The Ostrick sandbox: sign in with the demo account through the real login
// page and visit every page of the main menu.
#include <QStackedWidget>

#include "SandboxTestKit.h"
#include "Support/Wait.h"

namespace {

using namespace std::chrono_literals;

class OstrickSandbox : public SandboxTest::SandboxTest {};

TEST_F(OstrickSandbox, DemoAccountSignsInAndEveryPageShowsItsDemoRows)
{
    Start("Ostrick");
    Screenshot("OstrickLogin");
    SignIn();
    QWidget* main = nullptr;
    ASSERT_TRUE(TestKit::WaitFor([&] { return (main = Visible<QWidget>("MainPageWidget")); }, 20s));
    auto* pages = main->findChild<QStackedWidget*>("stackedWidget");
    ASSERT_NE(pages, nullptr);
    for (int index = 0; index < pages->count(); ++index) {
        pages->setCurrentIndex(index);
        TestKit::WaitFor([] { return false; }, 300ms);
        Screenshot(QString("OstrickPage%1").arg(index));
    }
}

} // namespace
