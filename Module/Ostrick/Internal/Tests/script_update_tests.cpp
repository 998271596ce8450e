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
#include <Utils/Settings.h>

#include "Archive/Archive.h"
#include "Common/functions.h"
#include "HttpServer.h"
#include "Main/LogCapture.h"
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

TEST(OstrickScriptUpdate, SchemeRule)
{
    struct Case {
        const char* query;
        const char* download;
        bool allowed;
    };
    const Case cases[] = {
        {"https://w.example/q", "https://cdn.example/p", true},
        {"https://w.example/q", "http://cdn.example/p", false},
        {"https://w.example/q", "ftp://cdn.example/p", false},
        {"HTTPS://w.example/q", "HTTPS://cdn.example/p", true},
        {"http://127.0.0.1/q", "http://127.0.0.1/p", true},
        {"http://127.0.0.1/q", "https://cdn.example/p", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Functions::scriptPackageUrlAllowed(c.query, c.download), c.allowed) << c.query << " " << c.download;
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
