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
    ASSERT_TRUE(TestKit::WaitFor(
        [&] { return (view = Visible<QWebEngineView>(nullptr)) && view->title() == "Zentiq 演示"; }, 60s))
        << (view ? view->title().toStdString() : "no view");
    // The page's pictures have arrived from the sandbox.
    bool asked = false;
    bool loaded = false;
    ASSERT_TRUE(TestKit::WaitFor(
        [&] {
            // No question is left on its way once the answer is yes.
            if (!loaded && !asked) {
                asked = true;
                view->page()->runJavaScript(
                    "Array.from(document.images).every(function (i) { return i.complete && i.naturalWidth > 0; })",
                    [&](const QVariant& result) {
                        loaded = result.toBool();
                        asked = false;
                    });
            }
            return loaded;
        },
        30s));
    Screenshot("ZentiqPage");
}

} // namespace
