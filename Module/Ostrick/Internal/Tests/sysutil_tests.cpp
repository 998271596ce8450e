// sysutil::httpGet and httpDownload against the loopback HTTP server.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Common/ostrick_timing.h"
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
        {"chunked, some body", replyOf(200, QByteArray(5000, 'x'), Mode::Chunked), true, QByteArray(5000, 'x'), ""},
        {"chunked, no body", replyOf(200, "", Mode::Chunked), true, "", ""},
        {"short body", replyOf(200, "abc", Mode::ShortBody, 10), false, "", "请求失败: "},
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
    // Far above the limit, far below the module's own (a minute).
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_TRUE(error.startsWith("请求失败: ")) << error.toStdString();
}

TEST(sysutilHttpGet, StalledReplyEndsAtTheModuleLimit)
{
    OstrickTiming timing = OstrickTiming::Get();
    timing.httpGetLimit = std::chrono::milliseconds(300);
    OstrickTiming::Set(timing);
    TestKit::HttpServer server;
    ASSERT_TRUE(server.Start());
    server.Route("GET", "/stall", replyOf(200, "ab", Mode::Stall, 100));
    QByteArray body;
    QString error;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(sysutil::httpGet(server.Url("/stall"), &body, &error));
    // Far above the limit; without it the stalled reply never ends.
    EXPECT_LT(clock.elapsed(), 30000);
}

TEST(sysutilHttpDownload, WritesTheBodyAndNothingOnAFailedGet)
{
    TestKit::HttpServer server;
    ASSERT_TRUE(server.Start());
    server.Route("GET", "/plain", replyOf(200, "plain body"));
    server.Route("GET", "/chunked", replyOf(200, QByteArray(3000, 'c'), Mode::Chunked));
    server.Route("GET", "/gone", replyOf(500, "no"));
    QTemporaryDir dir;
    QString error;
    const QString plain = dir.filePath("a/b/plain.txt");
    ASSERT_TRUE(sysutil::httpDownload(server.Url("/plain"), plain, &error)) << error.toStdString();
    QFile written(plain);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "plain body");
    ASSERT_TRUE(sysutil::httpDownload(server.Url("/chunked"), dir.filePath("c.bin"), &error));
    EXPECT_EQ(QFileInfo(dir.filePath("c.bin")).size(), 3000);

    const QString failed = dir.filePath("x/failed.txt");
    EXPECT_FALSE(sysutil::httpDownload(server.Url("/gone"), failed, &error));
    EXPECT_TRUE(error.startsWith("请求失败: "));
    EXPECT_FALSE(QFileInfo::exists(failed));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x")));
}

} // namespace
