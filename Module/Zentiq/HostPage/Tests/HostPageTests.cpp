// The service's page in the module's frame calls TrayDock.invokeMethod; the
// bridge hands "download" to the module only for the configured origin.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QWebChannel>
#include <QWebEngineView>

#include <DialogDriver.h>
#include <HostPage.h>
#include <HostPageSettings.h>
#include <HttpServer.h>
#include <PageBridge.h>
#include "Main/LogCapture.h"
#include <Utils/Logs.h>
#include <StyleController.h>
#include <Utils/MessageBoxSink.h>
#include <Utils/Settings.h>
#include <Utils/WebFrame.h>
#include <WgtZentiq.h>

#include "Support/Wait.h"

using namespace ZentiqTest;

namespace {

// A page that asks for the given files once loaded and shows in its title
// whether the host took the call.
QByteArray CallingPage(const QStringList& urls)
{
    QStringList quoted;
    for (const QString& url : urls)
        quoted << "\"" + url + "\"";
    return QString("<html><head><title>loading</title></head><body style=\"background:#0E67E6;color:white\">"
                   "<h1>Zentiq</h1><script>"
                   "window.addEventListener('load', function () {"
                   "  TrayDock.invokeMethod('download', %1, function (taken) {"
                   "    document.title = taken ? 'taken' : 'refused'; });"
                   "});</script></body></html>")
        .arg(quoted.join(", "))
        .toUtf8();
}

// The page's own colour shows once the web view has painted it.
bool PagePainted(QWidget& page)
{
    return QTest::qWaitFor(
        [&] { return page.grab().toImage().pixelColor(page.width() / 2, page.height() / 2) == QColor("#0E67E6"); },
        20000);
}

TestKit::HttpReply Html(const QByteArray& body)
{
    TestKit::HttpReply reply = TestKit::HttpReply::Text(200, body);
    reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    return reply;
}

// Counts the events of one type an object receives.
class EventCounter : public QObject {
public:
    EventCounter(QObject* watched, QEvent::Type type, int* count)
        : type(type)
        , count(count)
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type)
            ++*count;
        return false;
    }

private:
    QEvent::Type type;
    int* count;
};

class HostPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.Start());
        ASSERT_TRUE(folder.isValid());
        service.Route("GET", "/files/a.txt", TestKit::HttpReply::Text(200, "A"));
        service.Route("GET", "/files/b.txt", TestKit::HttpReply::Text(200, "BB"));
        Settings::Instance()->Set(HostPageSettings::kGroup, HostPageSettings::kPageUrlKey, service.Url("/page.html"));
        // The module wears its sheet, as in the host.
        WgtZentiq::Instance(nullptr);
        StyleController::Init();
    }

    WgtHostPage* ShowModule()
    {
        WgtZentiq* module = WgtZentiq::Instance(nullptr);
        WgtHostPage* page = WgtHostPage::Attach(module);
        module->show();
        return page;
    }

    QString Saved(const QString& name) const
    {
        QFile file(QDir(folder.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
    }

    MessageBoxSink sink;
    TestKit::HttpServer service;
    QTemporaryDir folder;
};

TEST_F(HostPageTest, PageOfTheServiceSavesItsFiles)
{
    service.Route("GET", "/page.html", Html(CallingPage({service.Url("/files/a.txt"), service.Url("/files/b.txt")})));
    sink.AnswerPicker({folder.path()});

    WgtHostPage* page = nullptr;
    const DialogRun run = RunDialog(
        [&] {
            page = ShowModule();
            ASSERT_NE(page, nullptr);
            // The page's call arrives queued, and runs the dialog in there.
            (void)QTest::qWaitFor([&] { return !sink.Shown(MessageBoxSink::Kind::Folder).isEmpty(); }, 60000);
        },
        [&](QDialog& d) {
            ASSERT_TRUE(WaitForTitle(d, "下载成功 (100%)"));
            ExpectFinishedShot(d, "ZentiqHostPageDownloader");
            Button(d, "btnClose")->click();
        });
    ASSERT_TRUE(run.opened);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->View()->title() == "taken"; }, 30000));
    ASSERT_TRUE(PagePainted(*page));
    // The module wears its sheet and shows the service's page (its own blue).
    WgtZentiq* module = WgtZentiq::Instance(nullptr);
    EXPECT_TRUE(module->styleSheet().contains("WgtZentiq WgtDownloader"));
    const QImage shot = TestKit::Screenshot(module, "ZentiqHostPage");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(905, 493));
    EXPECT_EQ(TestKit::PixelOf(shot, module, page, QPoint(page->width() / 2, page->height() / 2)), QColor("#0E67E6"));
    EXPECT_EQ(Saved("a.txt"), "A");
    EXPECT_EQ(Saved("b.txt"), "BB");
    // Attaching again finds the page laid before.
    EXPECT_EQ(WgtHostPage::Attach(WgtZentiq::Instance(nullptr)), page);
}

TEST_F(HostPageTest, PageOfAnotherOriginCannotCall)
{
    service.Route("GET", "/page.html", Html("<html><head><title>service</title></head><body>ok</body></html>"));
    TestKit::HttpServer elsewhere;
    ASSERT_TRUE(elsewhere.Start());
    elsewhere.Route("GET", "/evil.html", Html(CallingPage({service.Url("/files/a.txt")})));
    sink.AnswerPicker({folder.path()});

    WgtHostPage* page = ShowModule();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->View()->title() == "service"; }, 60000));
    page->View()->load(QUrl(elsewhere.Url("/evil.html")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->View()->title() == "refused"; }, 60000));
    EXPECT_TRUE(sink.Shown(MessageBoxSink::Kind::Folder).isEmpty());
    EXPECT_EQ(service.RequestCount("/files/a.txt"), 0);
}

// A page elsewhere that calls as fast as its script runs leaves one line in
// the log while it calls, its calls counted, not a line per call.
TEST_F(HostPageTest, CallsOfAnotherOriginAreCountedInTheLog)
{
    service.Route("GET", "/page.html", Html("<html><head><title>service</title></head><body>ok</body></html>"));
    TestKit::HttpServer elsewhere;
    ASSERT_TRUE(elsewhere.Start());
    elsewhere.Route("GET", "/flood.html",
                    Html(QString("<html><head><title>loading</title></head><body><script>"
                                 "window.addEventListener('load', function () {"
                                 "  var refused = 0;"
                                 "  for (var i = 0; i < 300; ++i)"
                                 "    TrayDock.invokeMethod('download', \"%1\", function (taken) {"
                                 "      if (!taken && ++refused == 300) document.title = 'all refused'; });"
                                 "});</script></body></html>")
                             .arg(service.Url("/files/a.txt"))
                             .toUtf8()));
    WgtHostPage* page = ShowModule();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->View()->title() == "service"; }, 60000));
    const Logs::Bounds saved = Logs::Bounds::Get();
    Logs::Bounds longer = saved;
    longer.repeatWindow = std::chrono::minutes(5);
    Logs::Bounds::Set(longer);
    TestKit::LogCapture log;
    page->View()->load(QUrl(elsewhere.Url("/flood.html")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->View()->title() == "all refused"; }, 60000));
    Logs::Bounds::Set(saved);
    EXPECT_EQ(log.LinesStartingWith("拒绝其他来源页面的调用").size(), 1u);
    EXPECT_EQ(service.RequestCount("/files/a.txt"), 0);
}

// A service that cannot be reached leaves a readable message on the tab.
TEST_F(HostPageTest, UnreachableServiceShowsAMessage)
{
    const QString address = QString("http://127.0.0.1:%1/page.html").arg(TestKit::ClosedPort());
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* page = new WgtHostPage(&window, QUrl(address), &window);
    layout->addWidget(page);
    window.show();
    EXPECT_TRUE(TestKit::WaitFor([&] { return page->Frame()->Message().contains("页面加载失败"); }))
        << page->Frame()->Message().toStdString();
    EXPECT_TRUE(page->Frame()->Message().contains(address));
}

// The channel's own object that sends property changes on its timer.
QObject* Publisher(WgtHostPage* page)
{
    for (QObject* child : page->Channel()->children()) {
        if (child->inherits("QMetaObjectPublisher"))
            return child;
    }
    return nullptr;
}

// A page titled `title` in a plain window, and its channel's publisher,
// whose timer sends property changes to the page.
struct ChannelPage {
    QWidget window;
    WgtHostPage* page = nullptr;
    QObject* publisher = nullptr;

    ChannelPage(TestKit::HttpServer& service, const QString& title)
    {
        service.Route("GET", "/page.html",
                      Html("<html><head><title>" + title.toUtf8() + "</title></head><body>ok</body></html>"));
        auto* layout = new QHBoxLayout(&window);
        page = new WgtHostPage(&window, QUrl(service.Url("/page.html")), &window);
        layout->addWidget(page);
        publisher = Publisher(page);
    }
    int Timers() const { return QAbstractEventDispatcher::instance()->registeredTimers(publisher).size(); }
};

// Once the page has connected, the channel looks for property changes to send
// it on a timer of its own, seen or not: hiding the page (another tab current,
// the window in the tray) stops that timer.
TEST_F(HostPageTest, TheChannelRunsNoTimerWhileThePageIsHidden)
{
    ChannelPage shown(service, "service");
    ASSERT_NE(shown.publisher, nullptr);
    QWidget& window = shown.window;
    WgtHostPage* page = shown.page;
    const auto timers = [&] { return shown.Timers(); };

    window.show();
    ASSERT_TRUE(
        TestKit::WaitFor([&] { return page->View()->title() == "service" && timers() > 0; }, std::chrono::seconds(60)))
        << page->View()->title().toStdString();
    window.hide();
    EXPECT_EQ(timers(), 0);
    EXPECT_TRUE(page->Channel()->blockUpdates());
    // Shown again, a change would reach the page again (the channel starts
    // its timer on the next one).
    window.show();
    EXPECT_FALSE(page->Channel()->blockUpdates());
}

// A page that connects while hidden (the window closed to the tray at once)
// starts the channel's timer all the same: its first tick stops it.
TEST_F(HostPageTest, APageConnectingWhileHiddenLeavesNoChannelTimer)
{
    ChannelPage hidden(service, "loading");
    ASSERT_NE(hidden.publisher, nullptr);
    QWidget& window = hidden.window;
    WgtHostPage* page = hidden.page;
    int ticks = 0;
    EventCounter counter(hidden.publisher, QEvent::Timer, &ticks);
    const auto timers = [&] { return hidden.Timers(); };

    window.show();
    window.hide();
    // The page has come and its channel is up and idle: the timer ticked.
    ASSERT_TRUE(
        TestKit::WaitFor([&] { return page->View()->title() == "loading" && ticks >= 1; }, std::chrono::seconds(60)))
        << page->View()->title().toStdString();
    EXPECT_TRUE(TestKit::WaitFor([&] { return timers() == 0; })) << ticks;
}

TEST(HostPageOrigin, SchemeHostAndPortMustAllMatch)
{
    const QUrl page("https://zentiq.example.com/app/index.html");
    const std::pair<const char*, bool> cases[] = {
        {"https://zentiq.example.com/other?x=1", true},
        {"https://ZENTIQ.example.com:443/", true},
        {"http://zentiq.example.com/app/index.html", false},
        {"https://zentiq.example.com:8443/app/index.html", false},
        {"https://evil.example.com/app/index.html", false},
        {"https://zentiq.example.com.evil.net/", false},
        {"file:///app/index.html", false},
        {"", false},
    };
    for (const auto& [url, same] : cases)
        EXPECT_EQ(PageBridge::SameOrigin(QUrl(url), page), same) << url;
}

} // namespace
