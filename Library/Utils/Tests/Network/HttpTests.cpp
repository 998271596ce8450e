/*
 * Runs the Http client against a local HttpServer whose routes are set up in the test that uses
 * them, and checks what reaches both the caller and the server. A typical test registers canned
 * replies, calls ReadUrl, Post or Download, then compares the returned value or error text, the
 * files on disk and the server's request counts. Timing and Settings are shared by the whole
 * process, so a changed value has to be put back before the next test runs. The redirect and code
 * source rules are plain functions over addresses and are tested from tables, with no server.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <future>

#include "HttpServer.h"
#include "Support/Files.h"
#include "Support/Wait.h"
#include "Utils/Http.h"
#include "Utils/Settings.h"

using TestKit::HttpReply;
using TestKit::HttpRequest;
using TestKit::HttpServer;

namespace {

// Googletest builds a new fixture for each test, so routes, request counts and downloaded files
// never carry over from one test to the next. The timing set here does outlive the object, which
// is why TearDown has work to do.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes googletest skip the test body, so no test runs without a
        // listening server or a writable folder.
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(dir.isValid());
        Http::Timing timing;
        // One second keeps the stalled replies from holding up the run, and the 10 ms interval
        // lets even a short transfer produce progress reports, which the cancel test depends on.
        timing.stallTimeout = std::chrono::seconds(1);
        timing.reportInterval = std::chrono::milliseconds(10);
        Http::Timing::Set(timing);
    }
    // Runs even when the test body returned early at a failed ASSERT, so the short timeouts do not
    // leak into later tests.
    void TearDown() override { Http::Timing::Set({}); }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // Builds a 200 reply that misbehaves in the given mode. A declared length above the body's
    // size makes the client wait for bytes that never come: "12345" declared as 100 leaves 95
    // missing.
    static HttpReply With(HttpReply::Mode mode, const QByteArray& body, qint64 declared = -1)
    {
        HttpReply reply = HttpReply::Text(200, body);
        reply.mode = mode;
        reply.declaredLength = declared;
        // Small enough to split even tiny bodies: "abcdefgh" goes out in chunks of 3, 3 and 2
        // bytes. A test with a large body sets its own size afterwards.
        reply.chunkSize = 3;
        return reply;
    }

    HttpServer server;
    QTemporaryDir dir;
};

} // namespace

TEST_F(HttpTest, ReadUrlReturnsBodyAndSendsHeaders)
{
    // The handler echoes the parameter it parsed, so the body check below also proves that the
    // query string reached the server.
    server.Route("GET", "/api/client/utilsZip", [](const HttpRequest& request) {
        return HttpReply::Text(200, "ver=" + request.query.queryItemValue("ver").toUtf8());
    });
    const auto body = Http::ReadUrl(server.Url("/api/client/utilsZip?ver=6.0.2.4"), {{"X-Token", "abc"}}, 30);
    ASSERT_TRUE(body) << body.error().toStdString();
    EXPECT_EQ(*body, "ver=6.0.2.4");
    // Looked up in lower case although it was sent as X-Token. If no request was recorded,
    // value(0) gives an empty one and the check fails instead of reading out of range.
    EXPECT_EQ(server.Requests().value(0).headers.value("x-token"), "abc");
}

TEST_F(HttpTest, ReadUrlFollowsRedirectsWithinHttp)
{
    HttpReply moved = HttpReply::Text(302, "");
    moved.headers.append(qMakePair(QByteArray("Location"), server.Url("/final").toUtf8()));
    server.Route("GET", "/start", moved);
    server.Route("GET", "/final", HttpReply::Text(200, "here"));
    HttpReply toFtp = HttpReply::Text(302, "");
    toFtp.headers.append(qMakePair(QByteArray("Location"), QByteArray("ftp://127.0.0.1/x")));
    server.Route("GET", "/ftp", toFtp);

    // With value_or a failed read shows up as a readable mismatch, and the error side is never
    // dereferenced.
    EXPECT_EQ(Http::ReadUrl(server.Url("/start")).value_or("<error>"), "here");
    EXPECT_FALSE(Http::ReadUrl(server.Url("/ftp")));
}

// A reply with two Location headers: curl follows the first, and the hop it
// makes is the one the redirect rule judges; an allowed hop still follows,
// for reads and downloads alike, and a refused scheme fails the transfer.
TEST_F(HttpTest, RedirectWithTwoLocationsIsJudgedOnTheHopCurlMakes)
{
    // A second server has its own request counts, so a hop to the first Location can be told from
    // one to the second.
    HttpServer other;
    ASSERT_TRUE(other.Start());
    other.Route("GET", "/first", HttpReply::Text(200, "first"));
    server.Route("GET", "/last", HttpReply::Text(200, "last"));
    // Only the first Location varies. The second is a working page on the main server, so a client
    // that preferred it, or fell back to it, would show in the count for /last.
    const auto twoLocations = [&](const QByteArray& first) {
        HttpReply moved = HttpReply::Text(302, "");
        moved.headers.append(qMakePair(QByteArray("Location"), first));
        moved.headers.append(qMakePair(QByteArray("Location"), server.Url("/last").toUtf8()));
        return moved;
    };
    server.Route("GET", "/two", twoLocations(other.Url("/first").toUtf8()));
    server.Route("GET", "/ftp-first", twoLocations("ftp://127.0.0.1/x"));

    EXPECT_EQ(Http::ReadUrl(server.Url("/two")).value_or("<error>"), "first");
    const auto downloaded = Http::Download(Sync::Context::New(), server.Url("/two"), Path("two"), nullptr, -1);
    ASSERT_TRUE(downloaded) << downloaded.error().toStdString();
    EXPECT_EQ(TestKit::ReadFile(Path("two")), "first");
    // One request from the read and one from the download, so both took the same hop.
    EXPECT_EQ(other.RequestCount("/first"), 2);

    const auto refused = Http::ReadUrl(server.Url("/ftp-first"));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().contains("ftp")) << refused.error().toStdString();
    // Still zero after four passes over a reply that names /last would be too many to claim here:
    // three transfers saw such a reply, and neither an allowed nor a refused first hop led to the
    // second address.
    EXPECT_EQ(server.RequestCount("/last"), 0);
}

// Every failure is an error text, and the text never repeats the query (it
// may hold a token).
TEST_F(HttpTest, ReadUrlFailuresAreErrors)
{
    server.Route("GET", "/missing", HttpReply::Text(404, "nope"));
    server.Route("GET", "/broken", HttpReply::Text(500, "boom"));
    server.Route("GET", "/short", With(HttpReply::Mode::ShortBody, "12345", 100));
    HttpReply drop;
    drop.mode = HttpReply::Mode::Drop;
    server.Route("GET", "/drop", drop);

    // `expected` is a piece of the error text, not the whole of it, so the wording around the
    // status code or scheme may change freely.
    struct Case {
        QString url;
        const char* expected;
    };
    // The first four addresses point at the server and carry the token. The others carry none, so
    // for them the SECRET1 check below holds trivially.
    const Case cases[] = {
        {server.Url("/missing?token=SECRET1"), "404"},
        {server.Url("/broken?token=SECRET1"), "500"},
        {server.Url("/short?token=SECRET1"), ""},
        {server.Url("/drop?token=SECRET1"), ""},
        {"ftp://127.0.0.1/file", "ftp"},
        {"file:///etc/passwd", "file"},
        {"not a url", ""},
    };
    for (const Case& c : cases) {
        const auto body = Http::ReadUrl(c.url, {}, 5);
        // Has to be an ASSERT: calling error() on a result that holds a value is undefined
        // behaviour, so the test must stop here if a read succeeds.
        ASSERT_FALSE(body) << c.url.toStdString();
        EXPECT_FALSE(body.error().isEmpty());
        EXPECT_TRUE(body.error().contains(c.expected)) << body.error().toStdString();
        EXPECT_FALSE(body.error().contains("SECRET1")) << body.error().toStdString();
    }
}

TEST_F(HttpTest, ReadUrlStallHitsTimeLimit)
{
    // Ten bytes are declared and then the reply stalls, so the client cannot take the response for
    // complete and has to give up by itself.
    server.Route("GET", "/stall", With(HttpReply::Mode::Stall, "", 10));
    QElapsedTimer clock;
    clock.start();
    const auto body = Http::ReadUrl(server.Url("/stall"), {}, 1);
    EXPECT_FALSE(body);
    // The bound is well above the limit of 1 passed to the call, leaving room for a slow machine
    // while still catching a read that hangs.
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(HttpTest, CancellingTheContextEndsReadUrlAndPost)
{
    // Both routes share one path and differ only in method. RequestCount goes by path, so a count
    // of 2 below means that the GET and the POST have both arrived.
    server.Route("GET", "/stall", With(HttpReply::Mode::Stall, "", 10));
    server.Route("POST", "/stall", With(HttpReply::Mode::Stall, "", 10));
    auto context = Sync::Context::New();
    QElapsedTimer clock;
    clock.start();
    // Both calls block, so each gets its own thread. The lambdas hold references to context and
    // server; the futures are destroyed before these, and a future from std::async waits for its
    // task, so an early return leaves no dangling reference.
    auto read = std::async(std::launch::async, [&]() { return Http::ReadUrl(context, server.Url("/stall"), {}, 30); });
    auto post = std::async(std::launch::async, [&]() { return Http::Post(context, server.Url("/stall"), "{}", 30); });
    // Cancelling before both requests are out would test the already cancelled case instead, which
    // has its own check at the end.
    ASSERT_TRUE(TestKit::WaitFor([&]() { return server.RequestCount("/stall") == 2; }));
    context->Cancel();
    const auto body = read.get();
    const auto reply = post.get();
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_FALSE(body);
    ASSERT_FALSE(reply);
    // Elapsed time alone would not tell a cancel from a timeout, so the message must name the
    // cancel.
    EXPECT_TRUE(body.error().contains("取消")) << body.error().toStdString();
    EXPECT_TRUE(reply.error().contains("取消")) << reply.error().toStdString();
    // A context cancelled before the call sends nothing.
    EXPECT_FALSE(Http::ReadUrl(context, server.Url("/stall"), {}, 30));
    // The count stays at 2 from the first two calls, which shows that the third never reached the
    // server.
    EXPECT_EQ(server.RequestCount("/stall"), 2);
}

TEST_F(HttpTest, PostSendsJson)
{
    // Echoes content type and body in one string, so a single comparison covers both. The name in
    // the body is not ASCII, which would expose any re-encoding on the way.
    server.Route("POST", "/api/wechat/qrcode", [](const HttpRequest& request) {
        return HttpReply::Text(200, request.headers.value("content-type") + "|" + request.body);
    });
    const QByteArray json = R"({"name":"中文"})";
    const auto reply = Http::Post(server.Url("/api/wechat/qrcode"), json);
    ASSERT_TRUE(reply) << reply.error().toStdString();
    EXPECT_EQ(*reply, "application/json|" + json);

    // An error status must turn into an error result, and the server's text must not come back as
    // a normal reply.
    server.Route("POST", "/refused", HttpReply::Text(403, "no"));
    const auto refused = Http::Post(server.Url("/refused"), json);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().contains("403"));
}

TEST_F(HttpTest, DownloadWritesFileAndReportsProgress)
{
    const QByteArray content(300000, 'z');
    server.Route("GET", "/pkg", HttpReply::Text(200, content));
    server.Route("GET", "/chunked", With(HttpReply::Mode::Chunked, "abcdefgh"));

    std::vector<Sync::Speed> reports;
    // The folders sub/dir do not exist yet, so the download has to create them. Reports are copied
    // out of the callback and examined once the transfer is over.
    const auto done = Http::Download(
        Sync::Context::New(), server.Url("/pkg"), Path("sub/dir/pkg"),
        [&](const Sync::Speed::Type& s) { reports.push_back(*s); }, -1);
    ASSERT_TRUE(done) << done.error().toStdString();
    EXPECT_EQ(TestKit::ReadFile(Path("sub/dir/pkg")), content);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().percent, 100);
    EXPECT_EQ(reports.back().totalSize, content.size());
    EXPECT_EQ(reports.back().transferredSize, content.size());
    // The increments must add up to the 300000 bytes of the body: a sum above that means bytes
    // counted twice, a sum below it means a report left some out.
    qint64 increments = 0;
    for (const auto& s : reports)
        increments += s.increment;
    EXPECT_EQ(increments, content.size());

    // A null progress function is allowed, and the chunks must be joined again without their
    // framing.
    ASSERT_TRUE(Http::Download(Sync::Context::New(), server.Url("/chunked"), Path("c"), nullptr, -1));
    EXPECT_EQ(TestKit::ReadFile(Path("c")), "abcdefgh");
}

// A failed download leaves the file that was there, and no partial file.
TEST_F(HttpTest, FailedDownloadKeepsExistingFile)
{
    // Three ways to fail: an error status with a body that must not be saved, a connection that
    // ends after 5 of 100 bytes, and one that goes silent after 2 of 100.
    server.Route("GET", "/missing", HttpReply::Text(404, "error page"));
    server.Route("GET", "/short", With(HttpReply::Mode::ShortBody, "12345", 100));
    server.Route("GET", "/stall", With(HttpReply::Mode::Stall, "12", 100));
    for (const char* route : {"/missing", "/short", "/stall"}) {
        // Written afresh for each route, so damage done by one case cannot hide or cause a failure
        // in the next.
        QFile old(Path("pkg"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous");
        old.close();
        QElapsedTimer clock;
        clock.start();
        const auto done = Http::Download(Sync::Context::New(), server.Url(route), Path("pkg"), nullptr, -1);
        EXPECT_FALSE(done) << route;
        // The stalled route ends through the one second stall timeout from SetUp; the other routes
        // need no timeout to fail.
        EXPECT_LT(clock.elapsed(), 6000) << route;
        EXPECT_EQ(TestKit::ReadFile(Path("pkg")), "previous") << route;
        // The listing must hold pkg alone, so a partial file left beside it under another name
        // would show up here.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"pkg"}) << route;
    }
}

TEST_F(HttpTest, CancelEndsDownloadMidway)
{
    HttpReply slow = With(HttpReply::Mode::Chunked, QByteArray(100000, 'x'));
    // Replaces the 3 bytes set by With. The body becomes 100 chunks with 20 ms each; at 3 bytes it
    // would be over 33000 chunks and take more than ten minutes.
    slow.chunkSize = 1000;
    slow.chunkDelayMs = 20; // about two seconds in all
    server.Route("GET", "/slow", slow);
    auto context = Sync::Context::New();
    std::atomic<bool> cancelled{false};
    const auto done = Http::Download(
        context, server.Url("/slow"), Path("slow"),
        [&](const Sync::Speed::Type&) {
            // exchange returns the old value, so only the first report cancels and later ones do
            // nothing. With reports due every 10 ms, that happens long before the body ends.
            if (!cancelled.exchange(true))
                context->Cancel();
        },
        -1);
    ASSERT_FALSE(done);
    // Ended by the cancel, not by the body's end: the error says so.
    EXPECT_TRUE(done.error().contains("取消")) << done.error().toStdString();
    EXPECT_FALSE(QFile::exists(Path("slow")));
}

TEST_F(HttpTest, DownloadListStopsAtFirstFailure)
{
    server.Route("GET", "/a", HttpReply::Text(200, "AAA"));
    server.Route("GET", "/b", HttpReply::Text(200, "BBBB"));
    std::vector<Sync::Speed> reports;
    auto progress = [&](const Sync::Speed::Type& s) { reports.push_back(*s); };

    // The two bodies differ in length, 3 and 4 bytes, so a total for the list cannot be mistaken
    // for the size of either file.
    const std::list<Http::DownloadEntry> good{{-1, server.Url("/a"), Path("a")}, {-1, server.Url("/b"), Path("b")}};
    ASSERT_TRUE(Http::Download(Sync::Context::New(), good, progress));
    EXPECT_EQ(TestKit::ReadFile(Path("a")), "AAA");
    EXPECT_EQ(TestKit::ReadFile(Path("b")), "BBBB");
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().progressText, "2/2");
    // Progress counts across the whole list: 3 + 4 = 7, not the 4 bytes of the last file.
    EXPECT_EQ(reports.back().transferredSize, 7);

    // The failing entry sits in the middle, to show both sides: the file before it stays on disk,
    // and the one after it is not fetched.
    const std::list<Http::DownloadEntry> bad{
        {-1, server.Url("/a"), Path("a2")}, {-1, server.Url("/none"), Path("n")}, {-1, server.Url("/b"), Path("b2")}};
    const auto failed = Http::Download(Sync::Context::New(), bad, progress);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().contains("404")) << failed.error().toStdString();
    EXPECT_TRUE(QFile::exists(Path("a2")));
    EXPECT_FALSE(QFile::exists(Path("b2")));
    // This one request came from the good list above, so the failed list never asked for /b.
    EXPECT_EQ(server.RequestCount("/b"), 1);

    // An empty list has nothing that could fail and counts as success.
    EXPECT_TRUE(Http::Download(Sync::Context::New(), std::list<Http::DownloadEntry>{}, progress));
}

// No hop goes from https down to http; every other hop between the two may.
TEST(HttpRedirect, NeverFromHttpsDownToHttp)
{
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    // The mixed-case pair checks that schemes are compared without regard to case, and that a
    // different host does not make the step down acceptable.
    const Case cases[] = {
        {"https://a.example/x", "http://a.example/y", false}, {"HTTPS://a.example/x", "Http://b.example/y", false},
        {"https://a.example/x", "https://b.example/y", true}, {"http://a.example/x", "https://a.example/y", true},
        {"http://a.example/x", "http://b.example/y", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Http::RedirectAllowed(QUrl(c.from), QUrl(c.to)), c.allowed) << c.from << " -> " << c.to;
}

// Code that gets installed comes over https; plain http only from this
// machine's loopback, where tests serve.
TEST(HttpCodeSource, HttpsOrLoopbackOnly)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://cdn.example/pkg.zip", true},
        {"HTTPS://cdn.example:8443/pkg.zip?sig=x", true},
        {"https://127.0.0.1/pkg.zip", true},
        {"http://127.0.0.1:8080/pkg.zip", true},
        {"http://127.3.4.5/pkg.zip", true},
        {"http://[::1]:8080/pkg.zip", true},
        {"http://localhost:8080/pkg.zip", true},
        {"http://LocalHost/pkg.zip", true},
        {"http://cdn.example/pkg.zip", false},
        {"HTTP://cdn.example/pkg.zip", false},
        {"http://192.0.2.2/pkg.zip", false},
        {"http://[fd00::2]/pkg.zip", false},
        {"http://127.0.0.1.cdn.example/pkg.zip", false},
        {"http://localhost.cdn.example/pkg.zip", false},
        {"http://127.0.0.1@cdn.example/pkg.zip", false},
        {"http://user@127.0.0.1/pkg.zip", false},
        {"http://127.0.0.1\\@cdn.example/pkg.zip", false},
        {"ftp://127.0.0.1/pkg.zip", false},
        {"file:///etc/passwd", false},
        {"/pkg.zip", false},
        {"cdn.example/pkg.zip", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Http::CheckCodeSource(c.url).has_value(), c.allowed) << c.url;

    // The error must show which address was refused, but cut before the query, as that may carry a
    // token.
    const auto refused = Http::CheckCodeSource("http://cdn.example/pkg.zip?token=secret");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().contains("http://cdn.example/pkg.zip")) << refused.error().toStdString();
    EXPECT_FALSE(refused.error().contains("secret")) << refused.error().toStdString();
}

// A body read into memory stops at the "Limits"/"HttpBodyMaxBytes" setting
// with a clear error; the same body within the limit comes whole.
TEST_F(HttpTest, BodyOverTheSettingsCapFails)
{
    server.Route("GET", "/big", With(HttpReply::Mode::Normal, QByteArray(300000, 'b')));
    ASSERT_TRUE(Settings::Instance()->Set("Limits", "HttpBodyMaxBytes", "100000"));
    const auto capped = Http::ReadUrl(server.Url("/big"));
    // Changed again before the first assertion on the result: a failing ASSERT returns from the
    // test and would leave the 100000 byte cap in force for later tests.
    ASSERT_TRUE(Settings::Instance()->Set("Limits", "HttpBodyMaxBytes", ""));
    ASSERT_FALSE(capped);
    // The message must name the limit, so that a reader knows which value stopped the 300000 byte
    // body.
    EXPECT_TRUE(capped.error().contains("100000")) << capped.error().toStdString();
    const auto whole = Http::ReadUrl(server.Url("/big"));
    ASSERT_TRUE(whole) << whole.error().toStdString();
    EXPECT_EQ(whole->size(), 300000);
}
