// sysutil::httpGet and httpDownload against the loopback HTTP server;
// openUrl with the desktop's opener replaced by a fake "xdg-open" first on
// PATH that records its arguments.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Common/link_page.h"
#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "HttpServer.h"
#include "Support/Files.h"
#include "Support/Wait.h"

namespace {

using Mode = TestKit::HttpReply::Mode;

// A row of the table in RepliesAndLengths. The reply sets how the connection behaves as well as
// its status and body, so one loop covers good, refused, dropped and cut-off transfers.
struct GetCase {
    const char* name;
    TestKit::HttpReply reply;
    bool ok;
    QByteArray body;    // expected body (also written on a length mismatch)
    QString errorStart; // expected start of the error text
};

// The declared length is independent of the body, so a case can promise more than it sends: "abc"
// with 10 declared leaves the client seven bytes short.
TestKit::HttpReply replyOf(int status, const QByteArray& body, Mode mode = Mode::Normal, qint64 declared = -1)
{
    TestKit::HttpReply reply = TestKit::HttpReply::Text(status, body);
    reply.mode = mode;
    reply.declaredLength = declared;
    return reply;
}

TEST(sysutilHttpGet, RepliesAndLengths)
{
    // The 404 and the short body do send bytes, yet an empty body is expected for both: on failure
    // the caller must not be handed part of a reply or an error page.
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
        // Each case gets a route of its own, with spaces and commas made fit for a path: "chunked,
        // no body" is served at /chunked__no_body.
        const QString path = QString("/%1").arg(QString::fromUtf8(c.name).replace(' ', '_').replace(',', '_'));
        server.Route("GET", path, c.reply);
        // Fresh for each case, so that a body or an error left by the case before cannot satisfy
        // the checks.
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

// The server declares 100 bytes and has two to give, so neither the end of the body nor a closed
// connection finishes the call; the limit passed as the last argument has to.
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

// The same stall without a limit argument, so the limit must come from the httpGetLimit set here.
// It has to be set before the call.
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
    // Neither a nor b exists in the new temporary folder, so the download has to create the
    // parents itself.
    const QString plain = dir.filePath("a/b/plain.txt");
    ASSERT_TRUE(sysutil::httpDownload(server.Url("/plain"), plain, &error)) << error.toStdString();
    QFile written(plain);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "plain body");
    ASSERT_TRUE(sysutil::httpDownload(server.Url("/chunked"), dir.filePath("c.bin"), &error));
    // A chunked reply carries no total length, so the size shows that all the received bytes were
    // written.
    EXPECT_EQ(QFileInfo(dir.filePath("c.bin")).size(), 3000);

    const QString failed = dir.filePath("x/failed.txt");
    EXPECT_FALSE(sysutil::httpDownload(server.Url("/gone"), failed, &error));
    EXPECT_TRUE(error.startsWith("请求失败: "));
    EXPECT_FALSE(QFileInfo::exists(failed));
    // The missing parent shows that folders are made after the get has succeeded, not before it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x")));
}

// Each test calls open(), which runs the real openUrl and reads back what the fake opener
// recorded. The script learns where to write from FAKE_OPENER_MARK, which it inherits from the
// test's environment.
class sysutilOpenUrl : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bin.isValid());
        mark = bin.filePath("arguments");
        const QString opener = bin.filePath("xdg-open");
        // The script writes to a .part file and then renames it in the same folder. The mark
        // therefore exists only when complete, which lets open() take its existence as the signal
        // to read.
        TestKit::WriteFile(opener, "#!/bin/sh\n"
                                   "printf '%s\\n' \"$@\" > \"$FAKE_OPENER_MARK.part\"\n"
                                   "mv \"$FAKE_OPENER_MARK.part\" \"$FAKE_OPENER_MARK\"\n");
        ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        path = qgetenv("PATH");
        // The folder goes in front of the old PATH instead of replacing it, because the script
        // itself still has to find mv.
        qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
        qputenv("FAKE_OPENER_MARK", QFile::encodeName(mark));
        saved = OstrickTiming::Get();
    }
    void TearDown() override
    {
        qputenv("PATH", path);
        qunsetenv("FAKE_OPENER_MARK");
        OstrickTiming::Set(saved);
    }
    // The arguments the opener got for the address, one a line.
    QStringList open(const QString& address)
    {
        // A mark from an earlier call would end the wait at once and return the old arguments.
        QFile::remove(mark);
        EXPECT_TRUE(sysutil::openUrl(address));
        EXPECT_TRUE(TestKit::WaitFor([&] { return QFile::exists(mark); }));
        // Skipping empty parts drops the piece after the last newline: "a\nb\n" gives two entries,
        // and an opener called without arguments gives none.
        return QString::fromUtf8(TestKit::ReadFile(mark)).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir bin;
    QString mark;
    QByteArray path;
    OstrickTiming saved;
};

// Uses lstat so that a link is not followed to its target. The mask drops the file type and keeps
// the permission and special bits: 0100600 becomes 0600. A failure gives 0, which matches neither
// mode expected below.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Where the page sends the browser: the meta refresh, the script and the
// link, each unescaped as the browser reads it; the three must agree.
QString redirectOf(const QByteArray& page)
{
    const QString text = QString::fromUtf8(page);
    // The ampersand is replaced last. Done first, "&amp;lt;" would turn into "&lt;" and then
    // wrongly into "<".
    const auto unHtml = [](QString value) {
        return value.replace("&lt;", "<")
            .replace("&gt;", ">")
            .replace("&quot;", "\"")
            .replace("&#39;", "'")
            .replace("&amp;", "&");
    };
    const QString refresh =
        unHtml(QRegularExpression(R"re(http-equiv="refresh" content="0;url=([^"]*)")re").match(text).captured(1));
    const QString href = unHtml(QRegularExpression(R"re(<a href="([^"]*)")re").match(text).captured(1));
    QString script = QRegularExpression(R"re(location\.replace\("([^"]*)"\))re").match(text).captured(1);
    const QRegularExpression unit(R"re(\\u([0-9a-fA-F]{4}))re");
    for (auto m = unit.match(script); m.hasMatch(); m = unit.match(script))
        script.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toUShort(nullptr, 16)));
    EXPECT_EQ(script, refresh);
    EXPECT_EQ(href, refresh);
    return refresh;
}

TEST_F(sysutilOpenUrl, ALinkWithTheSessionTokenReachesTheOpenerOnlyAsAPrivatePage)
{
    // The last case has the same value under the name x: it is the parameter's name, not its
    // value, that sends an address through a page.
    const struct {
        const char* name;
        QString address;
        bool secret;
    } cases[] = {
        {"session_token in the fragment", "http://vr.site.test/vrostrick.html#/login?uid=7&session_token=Tok_Secret",
         true},
        {"token in the query", "http://www.site.test/member/task/downloadsource?token=Tok_Secret&uid=7&task_id=T'1<2>",
         true},
        {"sessionToken", "http://www.site.test/member/passport/toPage?uid=7&sessionToken=Tok_Secret&page=userPay",
         true},
        {"no token", "https://www.site.test/index/index/price?x=Tok_Secret&y=1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected address is in its encoded form, so the angle brackets of the second case
        // are compared as percent escapes.
        const QString exact = QUrl(c.address, QUrl::TolerantMode).toString(QUrl::FullyEncoded);
        const QStringList arguments = open(c.address);
        if (!c.secret) {
            EXPECT_EQ(arguments, QStringList{exact}) << "passed as before";
            continue;
        }
        ASSERT_EQ(arguments.size(), 1);
        // Not hex, so no random page name can hold it.
        EXPECT_FALSE(arguments[0].contains("Tok_Secret")) << arguments[0].toStdString();
        const QUrl page(arguments[0]);
        ASSERT_TRUE(page.isLocalFile()) << arguments[0].toStdString();
        const QFileInfo file(page.toLocalFile());
        EXPECT_EQ(file.absolutePath(), linkPage::folder());
        EXPECT_EQ(modeOf(file.absoluteFilePath()), 0600);
        EXPECT_EQ(modeOf(file.absolutePath()), 0700);
        EXPECT_EQ(redirectOf(TestKit::ReadFile(file.absoluteFilePath())), exact);
    }
}

TEST_F(sysutilOpenUrl, PagesGoAfterTheirLifetimeAndThoseOfAnEarlierRunAreSwept)
{
    // A minute is long enough for the first page to outlast its checks and short enough for the
    // hour-old file to be expired.
    OstrickTiming timing = OstrickTiming::Get();
    timing.linkPageLifetime = std::chrono::minutes(1);
    OstrickTiming::Set(timing);
    // A page and another file left by an earlier run, an hour old.
    const QString folder = linkPage::folder();
    const QString left = folder + "/link-0123456789abcdef0123456789abcdef.html";
    const QString other = folder + "/notes.txt";
    for (const QString& file : {left, other}) {
        TestKit::WriteFile(file, "token=old");
        QFile handle(file);
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(handle.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // value(0) gives an empty string when the opener got no argument, so the test fails at the
    // next check instead of reading past the list.
    const QString first = QUrl(open("http://www.site.test/a?token=abc").value(0)).toLocalFile();
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(left)) << "swept before a new page is written";
    EXPECT_TRUE(QFile::exists(other)) << "only pages are swept";

    timing.linkPageLifetime = std::chrono::milliseconds(200);
    OstrickTiming::Set(timing);
    // No sweep is called before the wait below, so this page has to be removed by its own timer.
    const QString second = QUrl(open("http://www.site.test/b?token=abc").value(0)).toLocalFile();
    EXPECT_TRUE(TestKit::WaitFor([&] { return !QFile::exists(second); })) << "removed after its lifetime";
    // The first page was made under the one-minute lifetime. The sweep judges it by the present
    // 200 ms, which passed while the second page was waited for.
    linkPage::sweep();
    EXPECT_FALSE(QFile::exists(first)) << "older than the lifetime by now";
}

} // namespace
