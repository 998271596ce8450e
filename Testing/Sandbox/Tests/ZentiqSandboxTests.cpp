// The Zentiq sandbox: the tab shows the service's demo page from loopback.
#include <QWebEngineView>

#include "SandboxTestKit.h"
#include "Support/Wait.h"

namespace {

using namespace std::chrono_literals;

class ZentiqSandbox : public SandboxTest::SandboxTest {};

TEST_F(ZentiqSandbox, TheTabShowsTheDemoPage)
{
    Start("Zentiq");
    QWebEngineView* view = nullptr;
    ASSERT_TRUE(TestKit::WaitFor([&] { return (view = Visible<QWebEngineView>(nullptr)) && view->title() == "Zentiq 演示"; }, 60s))
        << (view ? view->title().toStdString() : "no view");
    // Let the pictures paint.
    TestKit::WaitFor([] { return false; }, 1500ms);
    Screenshot("ZentiqPage");
}

} // namespace
