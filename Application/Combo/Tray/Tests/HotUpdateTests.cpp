// The hot-update check against the loopback HTTP server, and its schedule.
#include "HotUpdate.h"
#include "TraySettings.h"
#include "TrayTiming.h"
#include "Support/Files.h"
#include "Support/Wait.h"

#include <HttpServer.h>
#include <Main/LogCapture.h>
#include <ProxyTrap.h>
#include <TaskPool.h>
#include <Platform/Paths.h>
#include <Utils/Http.h>
#include <Utils/Settings.h>

#include <QCoreApplication>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

// HotUpdate's version, the settings and the cache folder all outlive a single test, so SetUp puts
// each back before the next one runs.
class HotUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        Settings::Instance()->Set(TrayDock::TraySettings::kGroup, TrayDock::TraySettings::kHotUpdateHostKey,
                                  server.Url());
        HotUpdate::ResetVersion();
        // A package left by an earlier test would break the checks that nothing was written.
        // CheckUpdate makes the folder again when it has something to store.
        QDir(Platform::Paths::CacheDir("HotUpdate")).removeRecursively();
        package = QByteArray(3 * 1024 * 1024 + 17, 'p');
        // 3 MiB + 17 is 3145745 bytes, so the body does not end on a round block size and a lost
        // tail would show.
        server.Route("GET", "/pkg.zip", TestKit::HttpReply::Text(200, package));
    }

    // Tests call this again between checks and rely on the later reply replacing the earlier one.
    void Answer(const QByteArray& json)
    {
        server.Route("GET", "/api/client/utilsZip", TestKit::HttpReply::Text(200, json));
    }

    QString PkgPath() const { return HotUpdate::PackagePath(); }
    QString DatPath() const { return HotUpdate::ChecksumPath(); }

    // One entry per query, in order of arrival; package downloads are left out. A query without
    // "ver" would also give an empty entry.
    QStringList QueriedVersions() const
    {
        QStringList versions;
        for (const auto& request : server.Requests())
            if (request.path == "/api/client/utilsZip")
                versions << request.query.queryItemValue("ver");
        return versions;
    }

    TestKit::HttpServer server;
    QTemporaryDir dir;
    QByteArray package;
};

TEST_F(HotUpdateTest, StoresPackageAndChecksumAndAsksWithTheNewVersion)
{
    const QByteArray md5 = QCryptographicHash::hash(package, QCryptographicHash::Md5).toHex();
    // Each raw literal stops just after a JSON value's opening quote, so the address and the MD5
    // land inside quotes. The extra "other" member must be ignored.
    Answer(R"({"update":true,"downloadUrl":")" + server.Url("/pkg.zip").toUtf8() + R"(","md5":")" + md5 +
           R"(","version":"6.0.2.5","other":1})");

    HotUpdate::CheckUpdate();

    EXPECT_EQ(TestKit::ReadFile(PkgPath()), package);
    EXPECT_EQ(TestKit::ReadFile(DatPath()), md5); // as received, no line end
    EXPECT_EQ(HotUpdate::CurrentVersion(), "6.0.2.5");
    // In the user's cache folder, where the launcher looks; nothing in the application folder.
    EXPECT_EQ(PkgPath(), Platform::Paths::CacheDir("HotUpdate/pkg"));
    EXPECT_EQ(DatPath(), Platform::Paths::CacheDir("HotUpdate/dat"));
    for (const QString& app : {QCoreApplication::applicationDirPath(), qEnvironmentVariable("DOCK_APP_DIR")})
        EXPECT_FALSE(QFileInfo::exists(app + "/_cache")) << app.toStdString();

    // This reply stores nothing; the second check is made only so that the server records which
    // version it carries.
    Answer(R"({"update":false})");
    HotUpdate::CheckUpdate();
    EXPECT_EQ(QueriedVersions(), (QStringList{"6.0.2.4", "6.0.2.5"}));
}

// A version text from the reply travels as one query value, however odd.
TEST_F(HotUpdateTest, TheVersionIsOneQueryValue)
{
    // Unencoded, "&ver=1" would become a second item and "#" would cut off the rest as a fragment.
    const QString odd = QString::fromUtf8("7.0 beta&ver=1#x/测试");
    Answer(R"({"update":true,"downloadUrl":")" + server.Url("/pkg.zip").toUtf8() + R"(","md5":"x","version":")" +
           odd.toUtf8() + R"("})");
    HotUpdate::CheckUpdate();
    // With no update there is no download, so the last recorded request is the second query and
    // not the package.
    Answer(R"({"update":false})");
    HotUpdate::CheckUpdate();
    const auto requests = server.Requests();
    ASSERT_FALSE(requests.isEmpty());
    const auto& last = requests.last();
    EXPECT_EQ(last.path, "/api/client/utilsZip");
    // The whole item list is compared, because looking up "ver" alone would miss an extra item
    // split off the value.
    EXPECT_EQ(last.query.queryItems(QUrl::FullyDecoded),
              (QList<QPair<QString, QString>>{{QStringLiteral("ver"), odd}}));
}

TEST_F(HotUpdateTest, UpperCaseChecksumIsStoredAsReceived)
{
    Answer(R"({"update":true,"downloadUrl":")" + server.Url("/pkg.zip").toUtf8() +
           R"(","md5":"ABCDEF","version":"7"})");
    HotUpdate::CheckUpdate();
    EXPECT_EQ(TestKit::ReadFile(DatPath()), "ABCDEF");
}

// A missing "version" reads as an empty string, which is stored like any other once the package
// and checksum are written.
TEST_F(HotUpdateTest, MissingVersionMakesTheNextQueryEmpty)
{
    Answer(R"({"update":true,"downloadUrl":")" + server.Url("/pkg.zip").toUtf8() + R"(","md5":"x"})");
    HotUpdate::CheckUpdate();
    // The same reply still stands, so this check downloads again; only the version in its query
    // matters here.
    HotUpdate::CheckUpdate();
    EXPECT_EQ(QueriedVersions(), (QStringList{"6.0.2.4", ""}));
}

TEST_F(HotUpdateTest, AnswersWithoutUpdateWriteNothing)
{
    // In turn: update refused, "update" absent (reads as false), no JSON, an array (its map is
    // empty, although an object inside says true), and an empty body.
    const QByteArray answers[] = {
        R"({"update":false,"downloadUrl":"x"})", R"({"downloadUrl":"x"})", "not json", R"([{"update":true}])", "",
    };
    for (const QByteArray& answer : answers) {
        Answer(answer);
        HotUpdate::CheckUpdate();
        EXPECT_FALSE(QFile::exists(PkgPath())) << answer.constData();
        EXPECT_FALSE(QFile::exists(DatPath())) << answer.constData();
        EXPECT_EQ(HotUpdate::CurrentVersion(), "6.0.2.4");
    }
    // Five answers, five queries: the files are absent because of the replies, not because a check
    // never asked.
    EXPECT_EQ(QueriedVersions().size(), 5);
}

TEST_F(HotUpdateTest, FailedQueryWritesNothing)
{
    server.Route("GET", "/api/client/utilsZip", TestKit::HttpReply::Text(500, "oops"));
    HotUpdate::CheckUpdate();
    EXPECT_FALSE(QFile::exists(PkgPath()));
    EXPECT_EQ(HotUpdate::CurrentVersion(), "6.0.2.4");
}

// CheckUpdate writes the checksum and then the version only after the download has succeeded, so a
// failure leaves both as they were.
TEST_F(HotUpdateTest, FailedDownloadKeepsTheOldChecksumAndVersion)
{
    // SetUp removed the folder, and opening a file does not create its parent.
    QDir().mkpath(QFileInfo(DatPath()).path());
    QFile old(DatPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    Answer(R"({"update":true,"downloadUrl":")" + server.Url("/missing.zip").toUtf8() +
           R"(","md5":"new","version":"9"})");
    HotUpdate::CheckUpdate();
    EXPECT_EQ(TestKit::ReadFile(DatPath()), "old");
    EXPECT_EQ(HotUpdate::CurrentVersion(), "6.0.2.4");
}

TEST_F(HotUpdateTest, RefusesDownloadAddressesThatAreNotHttp)
{
    QFile local(dir.filePath("local.zip"));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("zip");
    local.close();
    // The file address names a file that exists, so only its scheme can be the reason for refusal.
    // The last entry has no scheme at all.
    const QString urls[] = {QUrl::fromLocalFile(local.fileName()).toString(), "ftp://127.0.0.1/pkg.zip", "pkg.zip"};
    for (const QString& url : urls) {
        Answer(R"({"update":true,"downloadUrl":")" + url.toUtf8() + R"(","md5":"m","version":"9"})");
        HotUpdate::CheckUpdate();
        EXPECT_FALSE(QFile::exists(PkgPath())) << url.toStdString();
        EXPECT_FALSE(QFile::exists(DatPath())) << url.toStdString();
    }
}

// The package is code that gets installed: neither the web host nor the
// package is fetched over plain http from another machine. The trap shows
// that nothing went out: only the later control request reaches it.
TEST_F(HotUpdateTest, PlainHttpAwayFromLoopbackIsNeverFetched)
{
    const QByteArray md5 = QCryptographicHash::hash(package, QCryptographicHash::Md5).toHex();
    struct Case {
        const char* name;
        QString host; // empty: the loopback server
        QString downloadUrl;
        // Start of the one expected log line. "下载失败" appears only when the package address is
        // refused, so the text tells which of the two checks stopped the update.
        std::string logged;
    };
    // The first case must stop before any query; the second gets its reply from loopback and must
    // stop before the download.
    const Case cases[] = {
        {"http host", "http://update.example.com", server.Url("/pkg.zip"), "CheckUpdate 拒绝非https地址"},
        {"http package", "", "http://cdn.example.com/pkg.zip", "CheckUpdate 下载失败 拒绝非https地址"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::ProxyTrap trap;
        ASSERT_TRUE(trap.Start());
        TestKit::LogCapture log;
        // Set on every pass, since the first case leaves its http host in the settings.
        Settings::Instance()->Set(TrayDock::TraySettings::kGroup, TrayDock::TraySettings::kHotUpdateHostKey,
                                  c.host.isEmpty() ? server.Url() : c.host);
        Answer(R"({"update":true,"downloadUrl":")" + c.downloadUrl.toUtf8() + R"(","md5":")" + md5 +
               R"(","version":"9"})");

        HotUpdate::CheckUpdate();

        EXPECT_FALSE(QFile::exists(PkgPath()));
        EXPECT_FALSE(QFile::exists(DatPath()));
        EXPECT_EQ(HotUpdate::CurrentVersion(), "6.0.2.4");
        EXPECT_EQ(log.LinesStartingWith(c.logged).size(), 1u);
        // This request fails but must reach the trap; otherwise a trap that catches nothing would
        // look like a passed test.
        EXPECT_FALSE(Http::ReadUrl("http://control.example/x", {}, 5));
        EXPECT_EQ(trap.Hosts().join(" ").toStdString(), "control.example");
    }
}

TEST(HotUpdateSchedule, ChecksRepeatedlyAndEndsWithThePool)
{
    TrayDock::Timing timing;
    timing.firstCheckDelay = std::chrono::milliseconds(5);
    timing.checkPeriod = std::chrono::milliseconds(5);
    // RunSchedule waits firstCheckDelay before every check, not just the first, and checkPeriod
    // after it. With 5 ms each, checks come no sooner than 5, 15 and 25 ms.
    TrayDock::Timing::Set(timing);
    // Declared outside the block because the pool's task holds a reference to it until the pool
    // has ended.
    std::atomic<int> checks{0};
    {
        TaskPool pool(2, false, 0);
        pool.Push([&pool, &checks] { HotUpdate::RunSchedule(pool, [&checks] { ++checks; }); });
        TestKit::WaitFor([&checks] { return checks >= 3; });
    }
    // At least three: more checks may run between the end of the wait and the end of the pool.
    EXPECT_GE(checks.load(), 3);
}

TEST(HotUpdateSchedule, LongWaitsDoNotHoldUpTheEnd)
{
    TrayDock::Timing timing; // 60 s and 2 h, as shipped
    // The timing is shared by the process, so this also replaces the 5 ms waits another test may
    // have set.
    TrayDock::Timing::Set(timing);
    std::atomic<int> checks{0};
    std::atomic<bool> scheduled{false};
    const auto start = std::chrono::steady_clock::now();
    {
        TaskPool pool(1, false, 0);
        pool.Push([&pool, &checks, &scheduled] {
            scheduled = true;
            HotUpdate::RunSchedule(pool, [&checks] { ++checks; });
        });
        // The pool ends once the schedule runs (whether its wait began yet or not).
        EXPECT_TRUE(TestKit::WaitFor([&scheduled] { return scheduled.load(); }));
    }
    // Far below the 60 s first wait: the end cut it short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // A wait cut short makes RunSchedule return at once; it does not count as a check that is due.
    EXPECT_EQ(checks.load(), 0);
}

} // namespace
