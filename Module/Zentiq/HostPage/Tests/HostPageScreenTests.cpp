// The Zentiq page as the X server shows it (this binary runs on the display
// itself, not offscreen): what a user sees, not what the widgets would draw.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QScreen>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <memory>

#include <HostPage.h>
#include <HttpServer.h>
#include <Utils/WebFrame.h>

#include "Support/ThreadState.h"
#include "Support/Wait.h"

namespace {

// The page of `html` in a window laid as the host's: its background draws
// its children through a drop shadow.
struct ShadowedPage {
    TestKit::HttpServer service;
    QWidget window;
    QObject target;
    WgtHostPage* page = nullptr;

    bool Start(const QByteArray& body)
    {
        if (!service.Start())
            return false;
        TestKit::HttpReply html = TestKit::HttpReply::Text(200, body);
        html.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        service.Route("GET", "/page.html", html);

        window.resize(600, 400);
        auto* windowLayout = new QHBoxLayout(&window);
        windowLayout->setContentsMargins(0, 0, 0, 0);
        auto* background = new QWidget(&window);
        windowLayout->addWidget(background);
        auto* shadow = new QGraphicsDropShadowEffect(&window);
        shadow->setOffset(0, 0);
        shadow->setColor(Qt::lightGray);
        shadow->setBlurRadius(6);
        background->setGraphicsEffect(shadow);
        auto* backgroundLayout = new QHBoxLayout(background);
        backgroundLayout->setContentsMargins(0, 0, 0, 0);
        page = new WgtHostPage(&target, QUrl(service.Url("/page.html")), background);
        backgroundLayout->addWidget(page);
        return true;
    }
};

// The page under the shadow shows on screen from the start, and keeps up
// with what the page draws later.
TEST(HostPageScreen, PageUnderTheWindowShadowShowsAtStartAndStaysCurrent)
{
    ShadowedPage shadowed;
    ASSERT_TRUE(shadowed.Start("<html><body style=\"background:#0E67E6\"></body></html>"));
    QWidget& window = shadowed.window;
    WgtHostPage* page = shadowed.page;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // What the X server shows at the window's middle.
    auto onScreen = [&] {
        const QPoint middle = window.mapToGlobal(window.rect().center());
        return window.screen()->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage().pixelColor(0, 0);
    };
    EXPECT_TRUE(TestKit::WaitFor([&] { return onScreen() == QColor("#0E67E6"); }, std::chrono::seconds(20)))
        << onScreen().name().toStdString();
    page->View()->page()->runJavaScript("document.body.style.background = '#E6670E';");
    EXPECT_TRUE(TestKit::WaitFor([&] { return onScreen() == QColor("#E6670E"); }, std::chrono::seconds(20)))
        << onScreen().name().toStdString();
}

// How often the engine's compositor thread woke, read between two calls at
// least half a second apart: a waiting test asks on every turn of its loop.
class CompositorWakeups {
public:
    // Wake-ups a second since the previous reading; negative until half a
    // second has passed since it.
    double PerSecond()
    {
        if (span.isValid() && span.elapsed() < 500)
            return -1;
        const qint64 now = Switches();
        const double rate = span.isValid() ? double(now - last) * 1000.0 / double(span.elapsed()) : -1;
        last = now;
        span.start();
        return rate;
    }

private:
    // The compositor thread's trips to sleep: each is a wake-up ended.
    static qint64 Switches() { return std::max(0L, TestKit::ThreadNow("VizCompositorTh").sleeps); }

    QElapsedTimer span;
    qint64 last = 0;
};

// Closed to the tray as its page came (while the engine drew its first
// frames), the host's page could leave the engine's compositor ticking 60
// times a second in the tray; the view tells the engine once more that it is
// hidden. Here the page settles either way: this checks that hidden as the
// page comes, and told again, the compositor falls to the odd wake-up, and
// that the page shows again with the window.
TEST(HostPageScreen, ThePagesCompositorSettlesWhenHiddenAsThePageComes)
{
    WebFrameTiming timing = WebFrameTiming::Get();
    timing.hiddenAgain = std::chrono::milliseconds(100);
    WebFrameTiming::Set(timing);
    for (int round = 0; round < 3; ++round) {
        ShadowedPage shadowed;
        ASSERT_TRUE(shadowed.Start("<html><head><title>come</title></head><body style=\"background:#0E67E6\">"
                                   "<h1>Zentiq</h1></body></html>"));
        QWidget& window = shadowed.window;
        QWebEngineView* view = shadowed.page->View();
        auto closed = std::make_shared<bool>(false);
        QObject::connect(view, &QWebEngineView::titleChanged, &window, [&window, closed](const QString& title) {
            if (title == "come" && !*closed) {
                *closed = true;
                window.hide();
            }
        });
        window.show();
        ASSERT_TRUE(TestKit::WaitFor([&] { return *closed; }, std::chrono::seconds(30))) << round;
        CompositorWakeups wakeups;
        double rate = -1;
        EXPECT_TRUE(TestKit::WaitFor(
            [&] {
                const double now = wakeups.PerSecond();
                if (now >= 0)
                    rate = now;
                return now >= 0 && now < 10;
            },
            std::chrono::seconds(15)))
            << "round " << round << ": " << rate << " wake-ups a second";

        // Shown again, the page is on screen.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const auto onScreen = [&] {
            const QPoint middle = window.mapToGlobal(window.rect().center());
            return window.screen()->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage().pixelColor(0, 0);
        };
        EXPECT_TRUE(TestKit::WaitFor([&] { return onScreen() == QColor("#0E67E6"); }, std::chrono::seconds(20)))
            << "round " << round << ": " << onScreen().name().toStdString();
    }
}

} // namespace
