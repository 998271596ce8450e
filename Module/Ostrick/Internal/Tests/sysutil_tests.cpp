// sysutil::httpGet against the loopback HTTP server.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "Common/sysutil.h"
#include "HttpServer.h"

namespace {

using Mode = TestKit::HttpReply::Mode;

struct GetCase {
    const char* name;
    TestKit::HttpReply reply;
    bool ok;
    QByteArray body;      // expected body (also written on a length mismatch)
    QString errorStart;   // expected start of the error text
};

TestKit::HttpReply replyOf(int status, const QByteArray& body, Mode mode = Mode::Normal, qint64 declared = -1)
{
    TestKit::HttpReply reply = TestKit::HttpReply::Text(status, body);
    reply.mode = mode;
    reply.declaredLength = declared;
    return reply;
}

TEST(sysutilHttpGet, RepliesAndLengths)
{
    const std::vector<GetCase> cases = {
        {"whole body", replyOf(200, "abc"), true, "abc", ""},
        {"error status", replyOf(404, "gone"), false, "", "请求失败: "},
        {"connection dropped", replyOf(200, "", Mode::Drop), false, "", "请求失败: "},
        {"no length, some body", replyOf(200, "abc", Mode::Chunked), false, "abc",
         "返回数据读取失败, 接收到的数据长度 3 响应的长度 0 "},
        {"no length, no body", replyOf(200, "", Mode::Chunked), true, "", ""},
    };
    TestKit::HttpServer server;
    ASSERT_TRUE(server.Start());
    for (const GetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString("/%1").arg(QString::fromUtf8(c.name).replace(' ', '_').replace(',', '_'));
        server.Route("GET", path, c.reply);
        QByteArray body;
        QString error;
        EXPECT_EQ(sysutil::httpGet(server.Url(path), &body, &error), c.ok);
        EXPECT_EQ(body, c.body);
        if (c.ok) {
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_TRUE(error.startsWith(c.errorStart)) << error.toStdString();
        }
    }
}

TEST(sysutilHttpGet, StalledReplyEndsAtItsLimit)
{
    TestKit::HttpServer server;
    ASSERT_TRUE(server.Start());
    server.Route("GET", "/stall", replyOf(200, "ab", Mode::Stall, 100));
    QByteArray body;
    QString error;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(sysutil::httpGet(server.Url("/stall"), &body, &error, std::chrono::milliseconds(300)));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(error.startsWith("请求失败: ")) << error.toStdString();
}

} // namespace
