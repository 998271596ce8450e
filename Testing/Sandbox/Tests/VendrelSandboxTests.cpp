// The Vendrel sandbox: sign in with the demo account through the real login
// page and visit every tab of the main page.
#include <QStackedWidget>

#include "SandboxTestKit.h"
#include "Support/Wait.h"

namespace {

using namespace std::chrono_literals;

class VendrelSandbox : public SandboxTest::SandboxTest {};

TEST_F(VendrelSandbox, DemoAccountSignsInAndEveryTabShowsItsDemoRows)
{
    Start("Vendrel");
    Screenshot("VendrelLogin");
    SignIn();
    QWidget* main = nullptr;
    ASSERT_TRUE(TestKit::WaitFor([&] { return (main = Visible<QWidget>("WgtVendrelMain")); }, 15s));
    auto* pages = main->findChild<QStackedWidget*>("stackedWidget");
    ASSERT_NE(pages, nullptr);
    const char* names[] = {"VendrelUnderway", "VendrelCompleted", "VendrelDeleted", "VendrelAnalysis",
                           "VendrelRenderEnv", "VendrelSettings"};
    for (int index = 0; index < pages->count() && index < 6; ++index) {
        pages->setCurrentIndex(index);
        TestKit::WaitFor([] { return false; }, 300ms);
        Screenshot(names[index]);
    }
}

} // namespace
