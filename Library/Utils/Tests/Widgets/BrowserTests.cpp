// The browser dialog under a real display: it loads its page, carries its
// title and returns from exec() when closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>
#include <sys/types.h>

#include "HttpServer.h"
#include "Support/NoOpener.h"
#include "Utils/Browser.h"
#include "Utils/MessageBoxSink.h"
#include "Utils/UiLanguage.h"
#include "SheetSelectors.h"
#include "WaitFor.h"

TEST(BrowserTest, ShowsThePageModallyAndReturnsWhenClosed)
{
    QTemporaryDir dir;
    const QString page = QDir(dir.path()).filePath("page.html");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>充值页</title></head><body>ok</body></html>");
    // Closed before the browser starts, so that the whole page is on disk when it is read.
    file.close();

    Browser browser(nullptr, QUrl::fromLocalFile(page).toString(), "充值");
    EXPECT_EQ(browser.windowTitle(), "充值");
    EXPECT_EQ(browser.findChild<QLabel*>("labTitle")->text(), "充值");
    ASSERT_NE(browser.findChild<QToolButton*>("btnJumpBrowser"), nullptr);

    bool loaded = false;
    QObject::connect(browser.View(), &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    // exec() blocks, so the zero timer runs inside its event loop: it waits for the page and then
    // clicks close. The click comes after a timeout too, so exec() returns and the check of
    // `loaded` fails instead of the test hanging.
    QTimer::singleShot(0, [&] {
        WaitFor([&] { return loaded; }, 30000);
        browser.findChild<QToolButton*>("btnClose")->click();
    });
    EXPECT_EQ(browser.exec(), QDialog::Rejected);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(browser.View()->title(), "充值页");
}

TEST(BrowserTest, EveryChildTheSheetsSelectExists)
{
    Browser browser(nullptr, "about:blank", "充值");
    const auto selected = NamesSelectedUnder({"Browser"});
    // Without this an empty result would make the loop pass without checking anything.
    ASSERT_TRUE(selected.contains("Browser"));
    for (const QString& name : selected["Browser"])
        EXPECT_NE(browser.findChild<QObject*>(name), nullptr) << "the sheets select #" << name.toStdString();
}

namespace {

// The message that takes the page's place, when it shows.
QString ShownMessage(const Browser& browser)
{
    // Empty when the label is missing or hidden. isVisible is also false while the window itself
    // is not shown, so the tests call show() first.
    auto* label = browser.findChild<QLabel*>("labWebMessage");
    return label && label->isVisible() ? label->text() : QString();
}

} // namespace

// A page that cannot load leaves a readable message in the view, whatever
// went wrong on the way. It names the address, never the session its query
// carries.
TEST(BrowserTest, PageThatFailsToLoadShowsAMessage)
{
    TestKit::HttpServer server;
    ASSERT_TRUE(server.Start());
    // The 500 has an empty body, so the server gives the view nothing of its own to show.
    server.Route("GET", "/error", TestKit::HttpReply::Text(500, ""));
    TestKit::HttpReply dropped;
    dropped.mode = TestKit::HttpReply::Mode::Drop;
    server.Route("GET", "/dropped", dropped);
    const struct {
        const char* what;
        QString url;
    } cases[] = {
        {"nothing listens", QString("http://127.0.0.1:%1/page").arg(TestKit::ClosedPort())},
        {"the server fails", server.Url("/error")},
        {"the connection drops", server.Url("/dropped")},
    };
    for (const auto& c : cases) {
        // The query is added here and not in the table, so the message can be checked for holding
        // c.url and for lacking the token.
        Browser browser(nullptr, c.url + "?sessionToken=secret-token", "充值");
        browser.show();
        EXPECT_TRUE(WaitFor([&] { return ShownMessage(browser).contains("页面加载失败"); })) << c.what;
        EXPECT_TRUE(ShownMessage(browser).contains(c.url)) << c.what << ": " << ShownMessage(browser).toStdString();
        EXPECT_FALSE(ShownMessage(browser).contains("secret-token")) << c.what;
        EXPECT_FALSE(browser.View()->isVisible()) << c.what;
    }
}

// The web process of a shown page ends: the view says so, and the next page
// shows again.
TEST(BrowserTest, EndedWebProcessShowsAMessage)
{
    TestKit::HttpServer server;
    ASSERT_TRUE(server.Start());
    server.Route("GET", "/page", TestKit::HttpReply::Text(200, "<html><body>ok</body></html>"));
    Browser browser(nullptr, server.Url("/page"), "抽奖");
    browser.show();
    bool loaded = false;
    QObject::connect(browser.View(), &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    // A positive pid is required before the kill below: kill with 0 would signal the test's own
    // process group.
    ASSERT_TRUE(WaitFor([&] { return loaded && browser.View()->page()->renderProcessPid() > 0; }));
    EXPECT_TRUE(ShownMessage(browser).isEmpty());

    // SIGKILL cannot be caught, so the web process ends at once, with no chance to close the page
    // in order.
    ASSERT_EQ(::kill(static_cast<pid_t>(browser.View()->page()->renderProcessPid()), SIGKILL), 0);
    EXPECT_TRUE(WaitFor([&] { return ShownMessage(browser).contains("页面进程"); }));
    EXPECT_FALSE(browser.View()->isVisible());

    // Reset, since the flag is still true from the first load and would leave the wait below to
    // the visibility alone.
    loaded = false;
    browser.View()->reload();
    EXPECT_TRUE(WaitFor([&] { return loaded && browser.View()->isVisible(); }));
    EXPECT_TRUE(ShownMessage(browser).isEmpty());
}

// Started as the hosts start it, the browser speaks Chinese: to the page
// and in its own context menu.
TEST(BrowserTest, SpeaksChineseAfterTheHostsStart)
{
    // Applied before the Browser is made, so its page and its menu start with the language already
    // chosen.
    UiLanguage::Apply();
    QTemporaryDir dir;
    const QString page = QDir(dir.path()).filePath("language.html");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script puts navigator.language into the title, where the test can read it from the view.
    file.write("<html><body><script>document.title = navigator.language;</script></body></html>");
    file.close();

    Browser browser(nullptr, QUrl::fromLocalFile(page).toString(), "语言");
    // Until the script has run, the view names the page by its address.
    ASSERT_TRUE(WaitFor([&] {
        const QString title = browser.View()->title();
        return !title.isEmpty() && !title.contains("language.html");
    }));
    EXPECT_EQ(browser.View()->title().toStdString(), "zh-CN");

    const struct {
        QWebEnginePage::WebAction action;
        const char* text;
    } menu[] = {
        {QWebEnginePage::Back, "后退"},
        {QWebEnginePage::Reload, "重新加载"},
        {QWebEnginePage::Copy, "复制"},
        {QWebEnginePage::SelectAll, "全选"},
        {QWebEnginePage::ViewSource, "查看网页源代码"},
    };
    for (const auto& entry : menu)
        EXPECT_EQ(browser.View()->page()->action(entry.action)->text().toStdString(), entry.text);
}

TEST(BrowserTest, OpenInBrowserWithoutABrowserSaysWhichPageFailed)
{
    Browser browser(nullptr, "https://pay.test/recharge?token=secret", "充值");
    TestKit::NoOpener noOpener;
    // Takes the error box in place of a modal window, which would block the click.
    MessageBoxSink sink;
    browser.findChild<QToolButton*>("btnJumpBrowser")->click();
    const auto errors = sink.Shown(MessageBoxSink::Kind::Error);
    // Must hold before errors[0] is read; a missing report ends the test here.
    ASSERT_EQ(errors.size(), 1);
    // The message names the address up to the query: the part before the question mark is needed,
    // the token's value must not appear.
    EXPECT_TRUE(errors[0].text.contains("https://pay.test/recharge")) << errors[0].text.toStdString();
    EXPECT_FALSE(errors[0].text.contains("secret"));
}
