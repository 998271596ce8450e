// The Palumo sandbox: sign in with the demo account through the real login
// page; the node list, the net disk and the images show the demo's rows.
#include <QStackedWidget>

#include "SandboxTestKit.h"
#include "Support/Wait.h"

namespace {

using namespace std::chrono_literals;

class PalumoSandbox : public SandboxTest::SandboxTest {};

TEST_F(PalumoSandbox, DemoAccountSignsInAndEveryTabShowsItsDemoRows)
{
    Start("Palumo");
    SignIn();
    QWidget* main = nullptr;
    ASSERT_TRUE(TestKit::WaitFor([&] { return (main = Visible<QWidget>("WgtPalumoMain")); }, 15s));
    auto* pages = main->findChild<QStackedWidget*>("stackedWidget");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 3);

    // The five demo nodes: running, booting on the timeline, failed.
    ASSERT_TRUE(ShowsRows(pages->widget(0), 5));
    Screenshot("PalumoNodeList");

    pages->setCurrentIndex(1);
    ASSERT_TRUE(ShowsRows(pages->widget(1), 3));
    Screenshot("PalumoNetDisk");

    pages->setCurrentIndex(2);
    ASSERT_TRUE(ShowsRows(pages->widget(2), 2));
    Screenshot("PalumoImages");
}

} // namespace
