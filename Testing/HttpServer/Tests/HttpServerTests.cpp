#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include "HttpServer.h"
#include "Support/Wait.h"
#include "ProxyTrap.h"

using TestKit::HttpReply;
using TestKit::HttpRequest;
using TestKit::HttpServer;

namespace {

struct RawReply {
    QByteArray bytes;
    bool closed = false; // the server closed the connection
    qint64 elapsedMs = 0;
};

// A blocking client on the test thread: sends one request, reads until the
// server closes or the time runs out.
RawReply Fetch(const HttpServer& server, const QByteArray& method, const QByteArray& target,
               const QByteArray& body = {}, int limitMs = 3000)
{
    RawReply result;
    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", server.Port());
    if (!socket.waitForConnected(limitMs))
        return result;
    socket.write(method + " " + target + " HTTP/1.1\r\nHost: x\r\nX-Test: yes\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    while (clock.elapsed() < limitMs) {
        if (socket.waitForReadyRead(50))
            result.bytes += socket.readAll();
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            result.bytes += socket.readAll();
            result.closed = true;
            break;
        }
    }
    result.elapsedMs = clock.elapsed();
    return result;
}

QByteArray BodyOf(const QByteArray& raw)
{
    return raw.mid(raw.indexOf("\r\n\r\n") + 4);
}

} // namespace

TEST(HttpServer, RecordsRequestAndAnswersRoute)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    server.Route("POST", "/api/echo", [](const HttpRequest& request) {
        return HttpReply::Text(201, request.body + "|" + request.query.queryItemValue("a").toUtf8());
    });
    const RawReply reply = Fetch(server, "POST", "/api/echo?a=%E4%B8%AD", "hello");
    EXPECT_TRUE(reply.closed);
    EXPECT_TRUE(reply.bytes.startsWith("HTTP/1.1 201 "));
    EXPECT_EQ(BodyOf(reply.bytes), QByteArray("hello|") + QString::fromUtf8("中").toUtf8());

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/echo");
    EXPECT_EQ(requests[0].headers.value("x-test"), "yes");
    EXPECT_EQ(requests[0].body, "hello");
    EXPECT_EQ(server.RequestCount("/api/echo"), 1);
}

TEST(HttpServer, UnroutedIs404AndLastRouteWins)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    server.Route("GET", "/a", HttpReply::Text(200, "old"));
    server.Route("GET", "/a", HttpReply::Text(200, "new"));
    EXPECT_EQ(BodyOf(Fetch(server, "GET", "/a").bytes), "new");
    EXPECT_TRUE(Fetch(server, "GET", "/missing").bytes.startsWith("HTTP/1.1 404 "));
    EXPECT_TRUE(Fetch(server, "POST", "/a").bytes.startsWith("HTTP/1.1 404 "));
}

TEST(HttpServer, BrokenReplyModes)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());

    HttpReply chunked = HttpReply::Text(200, "abcdefghij");
    chunked.mode = HttpReply::Mode::Chunked;
    chunked.chunkSize = 4;
    server.Route("GET", "/chunked", chunked);

    HttpReply shortBody = HttpReply::Text(200, "12345");
    shortBody.mode = HttpReply::Mode::ShortBody;
    shortBody.declaredLength = 100;
    server.Route("GET", "/short", shortBody);

    HttpReply stall = HttpReply::Text(200, "");
    stall.mode = HttpReply::Mode::Stall;
    stall.declaredLength = 10;
    server.Route("GET", "/stall", stall);

    HttpReply drop;
    drop.mode = HttpReply::Mode::Drop;
    server.Route("GET", "/drop", drop);

    const RawReply c = Fetch(server, "GET", "/chunked");
    EXPECT_TRUE(c.bytes.contains("Transfer-Encoding: chunked"));
    EXPECT_EQ(BodyOf(c.bytes), "4\r\nabcd\r\n4\r\nefgh\r\n2\r\nij\r\n0\r\n\r\n");

    const RawReply s = Fetch(server, "GET", "/short");
    EXPECT_TRUE(s.closed);
    EXPECT_TRUE(s.bytes.contains("Content-Length: 100"));
    EXPECT_EQ(BodyOf(s.bytes), "12345");

    const RawReply st = Fetch(server, "GET", "/stall", {}, 400);
    EXPECT_FALSE(st.closed);
    EXPECT_TRUE(st.bytes.startsWith("HTTP/1.1 200 "));
    EXPECT_EQ(BodyOf(st.bytes), "");

    const RawReply d = Fetch(server, "GET", "/drop");
    EXPECT_TRUE(d.closed);
    EXPECT_TRUE(d.bytes.isEmpty());
}

TEST(HttpServer, DelayHoldsTheReply)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    HttpReply slow = HttpReply::Text(503, "later");
    slow.delayMs = 300;
    server.Route("GET", "/slow", slow);
    const RawReply reply = Fetch(server, "GET", "/slow");
    EXPECT_GE(reply.elapsedMs, 280);
    EXPECT_TRUE(reply.bytes.startsWith("HTTP/1.1 503 "));
}

// A client driven by the test thread's event loop gets answers as well.
TEST(HttpServer, ServesEventLoopClient)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    HttpReply chunked = HttpReply::Text(200, QByteArray(5000, 'x'));
    chunked.mode = HttpReply::Mode::Chunked;
    chunked.chunkSize = 700;
    chunked.chunkDelayMs = 5;
    server.Route("GET", "/big", chunked);

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(server.Url("/big"))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // a deadline: the reply ends it
    loop.exec();
    ASSERT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->readAll(), QByteArray(5000, 'x'));
    delete reply;
}

namespace {

// Status of a GET through Qt's network access, run to its end.
int QtGet(const QString& url)
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // a deadline: the reply ends it
    if (!reply->isFinished())
        loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

} // namespace

// Plain http to another host reaches the trap, loopback goes direct, and
// the process's proxy settings come back afterwards.
TEST(ProxyTrap, CatchesHttpToOtherHostsOnly)
{
    HttpServer direct;
    ASSERT_TRUE(direct.Start());
    direct.Route("GET", "/here", HttpReply::Text(200, "here"));
    qputenv("http_proxy", "http://before.example:1");
    {
        TestKit::ProxyTrap trap;
        ASSERT_TRUE(trap.Start());
        EXPECT_EQ(QtGet("http://elsewhere.example/pkg"), 404);
        EXPECT_EQ(QtGet(direct.Url("/here")), 200);
        EXPECT_EQ(trap.Hosts(), QStringList{"elsewhere.example"});
        EXPECT_EQ(direct.RequestCount("/here"), 1);
    }
    EXPECT_EQ(qgetenv("http_proxy"), "http://before.example:1");
    qunsetenv("http_proxy");
}

namespace {

QNetworkReply* QtGetLater(QNetworkAccessManager& manager, const QString& url)
{
    return manager.get(QNetworkRequest(QUrl(url)));
}

} // namespace

// Two overlapping requests on one path, each held under a name of its own:
// the test lets the later one go first, and the replies finish in that order.
TEST(HttpServer, HeldRepliesGoInTheOrderReleased)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    int arrived = 0; // the server thread alone counts
    server.Route("GET", "/file", [&arrived](const HttpRequest&) {
        ++arrived;
        HttpReply reply = HttpReply::Text(200, arrived == 1 ? "first" : "second");
        reply.hold = arrived == 1 ? "first" : "second";
        return reply;
    });

    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> first(QtGetLater(manager, server.Url("/file")));
    ASSERT_TRUE(TestKit::WaitFor([&] { return server.HeldCount("first") == 1; }, std::chrono::seconds(30)));
    std::unique_ptr<QNetworkReply> second(QtGetLater(manager, server.Url("/file")));
    ASSERT_TRUE(TestKit::WaitFor([&] { return server.HeldCount("second") == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(server.RequestCount("/file"), 2);
    EXPECT_EQ(server.ReplyCount("/file"), 0);

    server.Release("second");
    ASSERT_TRUE(TestKit::WaitFor([&] { return second->isFinished(); }, std::chrono::seconds(30)));
    EXPECT_EQ(second->readAll(), "second");
    EXPECT_EQ(server.HeldCount("second"), 0);
    EXPECT_EQ(server.ReplyCount("/file"), 1);
    EXPECT_FALSE(first->isFinished());

    server.Release("first");
    ASSERT_TRUE(TestKit::WaitFor([&] { return first->isFinished(); }, std::chrono::seconds(30)));
    EXPECT_EQ(first->readAll(), "first");
    EXPECT_TRUE(TestKit::WaitFor([&] { return server.ReplyCount("/file") == 2; }, std::chrono::seconds(30)));
}

// A name released before its request arrives does not hold it at all; the
// reply count follows finished replies of every mode but a stalled one.
TEST(HttpServer, CountsFinishedReplies)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    HttpReply early = HttpReply::Text(200, "early");
    early.hold = "open";
    server.Route("GET", "/early", early);
    HttpReply drop;
    drop.mode = HttpReply::Mode::Drop;
    server.Route("GET", "/drop", drop);
    HttpReply stall = HttpReply::Text(200, "part");
    stall.mode = HttpReply::Mode::Stall;
    stall.declaredLength = 100;
    server.Route("GET", "/stall", stall);

    server.Release("open");
    EXPECT_EQ(BodyOf(Fetch(server, "GET", "/early").bytes), "early");
    EXPECT_TRUE(TestKit::WaitFor([&] { return server.ReplyCount("/early") == 1; }, std::chrono::seconds(30)));
    Fetch(server, "GET", "/drop");
    EXPECT_EQ(server.ReplyCount("/drop"), 1);
    Fetch(server, "GET", "/stall", {}, 200); // the stall never ends; the client gives up
    // The marker request comes after the stalled one: once it is counted,
    // the stall would have been counted too.
    Fetch(server, "GET", "/early");
    EXPECT_TRUE(TestKit::WaitFor([&] { return server.ReplyCount("/early") == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(server.RequestCount("/stall"), 1);
    EXPECT_EQ(server.ReplyCount("/stall"), 0);
}

// A reply never released goes out when the server stops, so a test that
// fails before releasing it neither hangs nor leaves its client waiting.
TEST(HttpServer, StopReleasesHeldReplies)
{
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply;
    {
        HttpServer server;
        ASSERT_TRUE(server.Start());
        HttpReply held = HttpReply::Text(200, "never released");
        held.hold = "forgotten";
        server.Route("GET", "/held", held);
        reply.reset(QtGetLater(manager, server.Url("/held")));
        ASSERT_TRUE(TestKit::WaitFor([&] { return server.HeldCount("forgotten") == 1; }, std::chrono::seconds(30)));
    }
    ASSERT_TRUE(TestKit::WaitFor([&] { return reply->isFinished(); }, std::chrono::seconds(30)));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->readAll(), "never released");
}
