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
    // Each page and the least of the demo's rows it lists (0: a page without a list).
    const std::pair<const char*, int> shown[] = {{"VendrelUnderway", 3}, {"VendrelCompleted", 2}, {"VendrelDeleted", 1},
                                                 {"VendrelAnalysis", 0}, {"VendrelRenderEnv", 0}, {"VendrelSettings", 0}};
    ASSERT_EQ(pages->count(), 6);
    for (int index = 0; index < 6; ++index) {
        pages->setCurrentIndex(index);
        const auto [name, rows] = shown[index];
        if (rows > 0)
            EXPECT_TRUE(ShowsRows(pages->widget(index), rows)) << name;
        else
            EXPECT_TRUE(TestKit::WaitFor([&] { return pages->widget(index)->isVisible(); }));
        Screenshot(name);
    }
}

} // namespace
