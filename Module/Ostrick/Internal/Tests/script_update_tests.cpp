// The 3ds Max script update against the loopback HTTP server and the real
// 7-Zip, in a redirected application folder; the cache clearing in a
// redirected system temporary folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <Platform/Paths.h>
#include <Utils/Http.h>
#include <Utils/Settings.h>

#include "Archive/Archive.h"
#include "Logic/functions.h"
#include "Common/sysutil.h"
#include "HttpServer.h"
#include "Main/LogCapture.h"
#include "ProxyTrap.h"
#include "Support/Files.h"

namespace {

const char kQueryPath[] = "/api/client_v2/maxScript";

class OstrickScriptUpdateTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(QFile::link(QCoreApplication::applicationDirPath() + "/7z", app.filePath("7z")));
        Functions::setApplicationDir(app.path());
        QDir(Platform::Paths::CacheDir("OstrickUpdate")).removeRecursively();
        ASSERT_TRUE(Settings::Instance()->Set("Ostrick", "ScriptUpdateSite", server.Url()));
        TestKit::MakeArchive(app.filePath("package.zip"),
                             {{"version.ini", "[ostrick]\nversion=2024/01/02 03:04:05\n"}, {"start.ms", "new"}});
        package = TestKit::ReadFile(app.filePath("package.zip"));
        server.Route("GET", "/package", TestKit::HttpReply::Text(200, package));
    }
    void TearDown() override
    {
        Functions::setApplicationDir(QString());
        QDir(Platform::Paths::CacheDir("OstrickUpdate")).removeRecursively();
        Settings::Instance()->Set("Ostrick", "ScriptUpdateSite", "");
    }

    void reply(const QJsonObject& body) { reply(QJsonDocument(body).toJson()); }
    void reply(const QByteArray& body) { server.Route("GET", kQueryPath, TestKit::HttpReply::Text(200, body)); }
    QJsonObject update(const QString& md5) const
    {
        return {{"update", true}, {"downloadUrl", server.Url("/package")}, {"md5", md5}};
    }
    QString goodMd5() const { return QCryptographicHash::hash(package, QCryptographicHash::Md5).toHex(); }
    QString askedVersion() const
    {
        const auto requests = server.Requests();
        return requests.isEmpty() ? QString() : requests.first().query.queryItemValue("ver");
    }
    QString path(const QString& relative) const { return app.filePath(relative); }
    // The downloaded package and its digest live in the user's cache folder.
    static QString cached(const QString& name) { return Platform::Paths::CacheDir("OstrickUpdate/" + name); }

    TestKit::HttpServer server;
    QTemporaryDir app;
    QByteArray package;
};

TEST_F(OstrickScriptUpdateTest, VersionComesFromVersionIniElseOne)
{
    reply(QJsonObject{{"update", false}});
    EXPECT_FALSE(Functions::checkScriptUpdate());
    EXPECT_EQ(askedVersion(), "1");

    TestKit::WriteFile(path("oskscripts/3dsMax/version.ini"), "[ostrick]\nversion=2023/07/01 12:00:00\n");
    TestKit::HttpServer second;
    ASSERT_TRUE(second.Start());
    second.Route("GET", kQueryPath, TestKit::HttpReply::Text(200, "{}"));
    ASSERT_TRUE(Settings::Instance()->Set("Ostrick", "ScriptUpdateSite", second.Url()));
    EXPECT_FALSE(Functions::checkScriptUpdate());
    const qint64 local = QDateTime::fromString("2023/07/01 12:00:00", "yyyy/MM/dd hh:mm:ss").toSecsSinceEpoch();
    ASSERT_EQ(second.Requests().size(), 1);
    EXPECT_EQ(second.Requests().first().query.queryItemValue("ver"), QString::number(local));
}

TEST_F(OstrickScriptUpdateTest, RepliesThatInstallNothing)
{
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"no update", R"({"update": false})"},
        {"zero text", R"({"update": "0"})"},
        {"not JSON", "<html>busy</html>"},
        {"wrong md5", QJsonDocument(update(QString(32, 'a'))).toJson()},
        {"upper-case md5", QJsonDocument(update(goodMd5().toUpper())).toJson()},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        reply(body);
        EXPECT_FALSE(Functions::checkScriptUpdate());
        EXPECT_FALSE(QFileInfo::exists(path("oskscripts/3dsMax/start.ms")));
        EXPECT_FALSE(QFileInfo::exists(cached("max_script_dat")));
    }
    EXPECT_EQ(server.RequestCount("/package"), 2);
}

TEST_F(OstrickScriptUpdateTest, GoodPackageIsUnpackedAndBothFilesGo)
{
    TestKit::WriteFile(path("oskscripts/3dsMax/start.ms"), "old");
    reply(update(goodMd5()));
    TestKit::LogCapture log;
    ASSERT_TRUE(Functions::checkScriptUpdate());
    EXPECT_EQ(TestKit::ReadFile(path("oskscripts/3dsMax/start.ms")), "new");
    EXPECT_TRUE(TestKit::ReadFile(path("oskscripts/3dsMax/version.ini")).contains("2024/01/02"));
    EXPECT_FALSE(QFileInfo::exists(cached("max_script")));
    EXPECT_FALSE(QFileInfo::exists(cached("max_script_dat")));
    EXPECT_TRUE(log.Contains("Max插件更新包下载成功"));
    EXPECT_TRUE(log.Contains("解压缩Max插件包: 1"));
}

TEST_F(OstrickScriptUpdateTest, InstallNeedsBothFilesWithEqualDigests)
{
    TestKit::WriteFile(cached("max_script"), package);
    TestKit::LogCapture log;
    Functions::installScriptUpdate();
    EXPECT_TRUE(log.Contains("没有发现插件更新包"));
    EXPECT_TRUE(QFileInfo::exists(cached("max_script")));

    TestKit::WriteFile(cached("max_script_dat"), QString(32, 'b').toUtf8());
    Functions::installScriptUpdate();
    EXPECT_TRUE(QFileInfo::exists(cached("max_script")));
    EXPECT_FALSE(QFileInfo::exists(path("oskscripts/3dsMax/start.ms")));
}

// The package runs inside 3ds Max: neither the site nor the package is
// fetched over plain http from another machine. The trap shows that nothing
// went out: only the later control requests (one per transport) reach it.
TEST_F(OstrickScriptUpdateTest, PlainHttpAwayFromLoopbackIsNeverFetched)
{
    struct Case {
        const char* name;
        QString site; // empty: the loopback server
        QString downloadUrl;
        std::string logged;
    };
    const Case cases[] = {
        {"http site", "http://update.example.com", server.Url("/package"),
         "请求url失败: http://update.example.com/api/client_v2/maxScript?ver=1 拒绝非https地址"},
        {"http package", "", "http://cdn.example.com/package", "Max插件下载失败: 拒绝非https地址"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::ProxyTrap trap;
        ASSERT_TRUE(trap.Start());
        TestKit::LogCapture log;
        ASSERT_TRUE(Settings::Instance()->Set("Ostrick", "ScriptUpdateSite", c.site.isEmpty() ? server.Url() : c.site));
        reply(QJsonObject{{"update", true}, {"downloadUrl", c.downloadUrl}, {"md5", goodMd5()}});

        const auto outcome = Functions::checkScriptUpdateOutcome();
        ASSERT_FALSE(outcome);
        EXPECT_TRUE(outcome.error().contains("拒绝非https地址")) << outcome.error().toStdString();
        EXPECT_EQ(log.LinesStartingWith(c.logged).size(), 1u);
        EXPECT_EQ(server.RequestCount("/package"), 0);
        EXPECT_FALSE(QFileInfo::exists(path("_cache/OstrickUpdate/max_script")));
        EXPECT_FALSE(QFileInfo::exists(path("oskscripts/3dsMax/start.ms")));

        QByteArray body;
        QString error;
        EXPECT_FALSE(sysutil::httpGet("http://control-qt.example/x", &body, &error));
        EXPECT_FALSE(Http::ReadUrl("http://control-curl.example/x", {}, 5));
        EXPECT_EQ(trap.Hosts().join(" ").toStdString(), "control-qt.example control-curl.example");
    }
}

TEST(OstrickClearCache, RemovesOnlyLowerCaseOstrickFolders)
{
    QTemporaryDir temp;
    QTemporaryDir outside;
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    TestKit::WriteFile(temp.filePath("ostrick_preview/a.png"), "p");
    TestKit::WriteFile(temp.filePath("OSTRICK_upper/a"), "u");
    TestKit::WriteFile(temp.filePath("ostrick_x.zip"), "z");
    TestKit::WriteFile(outside.filePath("kept/file"), "k");
    ASSERT_TRUE(QFile::link(outside.filePath("kept"), temp.filePath("ostrick_link")));
    Functions::clearCache();
    qputenv("TMPDIR", saved);
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("ostrick_preview")));
    EXPECT_TRUE(QFileInfo::exists(temp.filePath("OSTRICK_upper/a")));
    EXPECT_TRUE(QFileInfo::exists(temp.filePath("ostrick_x.zip")));
    EXPECT_FALSE(QFileInfo(temp.filePath("ostrick_link")).isSymLink());
    EXPECT_EQ(TestKit::ReadFile(outside.filePath("kept/file")), "k");
}

TEST(OstrickFunctions, UploadingIsFalseWithoutAPredicate)
{
    Functions::setUploadingChecker({});
    EXPECT_FALSE(Functions::isUploading());
    Functions::setUploadingChecker([] { return true; });
    EXPECT_TRUE(Functions::isUploading());
    Functions::setUploadingChecker({});
}

} // namespace
