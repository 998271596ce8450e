// The script update procedure against a loopback update service, with
// packages built at test time and a private application folder.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QSettings>

#include <Platform/Paths.h>
#include <Utils/Http.h>
#include <Utils/Settings.h>

#include "Analysis/ScriptUpdate.h"
#include "Main/LogCapture.h"
#include "Main/TestRoots.h"
#include "PluginTestKit.h"
#include "ProxyTrap.h"
#include "Support/Wait.h"

namespace {

using namespace PluginTest;
using TestKit::ArchiveEntry;

// For tests that check only the outcome of Update() and not its progress.
const auto kIgnore = [](const QString&, const std::shared_ptr<Sync::Speed>&) {};

// The QSettings object writes the file when it goes out of scope, so it is on disk once this
// returns. The key "vendrel/version" becomes "version" in section [vendrel], the layout the test
// packages carry too.
void WriteVersion(const QString& folder, const QString& text)
{
    QDir().mkpath(folder);
    QSettings ini(folder + "/version.ini", QSettings::IniFormat);
    ini.setValue("vendrel/version", text);
}

// Lists plain files directly in the folder. A missing folder gives an empty list, the same as an
// emptied one.
QStringList CacheFiles()
{
    return QDir(Platform::Paths::CacheDir("ScriptsUpdate")).entryList(QDir::Files);
}

class ScriptUpdateTest : public ::testing::Test {
protected:
    // The cache folder is not part of the private application folder, so it is cleared before and
    // after each test; otherwise leftovers would upset the CacheFiles() checks.
    void SetUp() override
    {
        service.Use();
        QDir(Platform::Paths::CacheDir("ScriptsUpdate")).removeRecursively();
    }
    void TearDown() override { QDir(Platform::Paths::CacheDir("ScriptsUpdate")).removeRecursively(); }

    // A package with one file and its update-list entry for `app`.
    std::tuple<QString, QString, QString> Package(const QString& app, const QString& name, const QString& md5 = {})
    {
        const QString file = TestKit::TestRoot() + "/packages/" + name;
        // For "max.zip" the archive holds "new/max.zip.txt" with the text "content of max.zip",
        // plus a version.ini dated 2030. A successful update therefore shows both as a new file
        // and as a new version in the next query.
        const QString sum =
            MakePackage(file, {{"version.ini", "[vendrel]\nversion=2030/01/01 00:00:00\n"},
                               {"new/" + name.toStdString() + ".txt", "content of " + name.toStdString()}});
        service.Offer(app, file, md5);
        // The tuple has the order of an update list entry: app, URL, MD5. It can go straight to
        // Update() without a query.
        return {app, service.PackageUrl(name), md5.isEmpty() ? sum : md5};
    }

    AppFolderCopy app;
    UpdateService service;
};

TEST_F(ScriptUpdateTest, QueriesSendTheScriptVersion)
{
    // The version text is read as local time, so the expected seconds are computed the same way
    // and hold in any time zone.
    const QDateTime local = QDateTime::fromString("2024/03/05 06:07:08", "yyyy/MM/dd hh:mm:ss");
    // "3dsmax" finds the shipped "3dsMax" folder; the file name's case does not count either.
    WriteVersion(app.path + "/scripts/3dsMax", "2024/03/05 06:07:08");
    QFile::rename(app.path + "/scripts/3dsMax/version.ini", app.path + "/scripts/3dsMax/Version.INI");
    // Text that is no date, a date before 1970 and a missing version.ini (blender, cv) all end up
    // as version "1".
    WriteVersion(app.path + "/scripts/maya", "garbage");
    WriteVersion(app.path + "/scripts/houdini", "1969/12/31 00:00:00");

    // No reply was set, so each app is told there is no update; the queries still go out and
    // record their versions.
    EXPECT_TRUE(ScriptUpdate::GetUpdateList().empty());
    const auto versions = service.Versions();
    ASSERT_EQ(versions.keys().size(), 8);
    const struct {
        const char* app;
        QString ver;
    } cases[] = {
        {"3dsmax", QString::number(local.toSecsSinceEpoch())},
        {"maya", "1"},
        {"houdini", "1"},
        {"blender", "1"},
        {"cv", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(versions.value(c.app), c.ver) << c.app;
    EXPECT_EQ(ScriptUpdate::AppNames(), QStringList({"3dsmax", "c4d", "maya", "blender", "ue", "su", "houdini", "cv"}));
}

TEST_F(ScriptUpdateTest, RepliesThatOfferNoUsablePackageMeanNoUpdate)
{
    TestKit::LogCapture log;
    // Well-formed as an MD5 text: 32 hexadecimal digits. The cases below vary one part of a usable
    // reply at a time.
    const QString good = QString(32, 'a');
    service.Reply("3dsmax", {{"update", true}, {"md5", good}, {"downloadUrl", service.PackageUrl("a")}});
    service.Reply("c4d", {{"update", false}, {"md5", good}, {"downloadUrl", service.PackageUrl("b")}});
    // Without an "update" field the reply counts as no update, even though the rest is usable.
    service.Reply("maya", {{"md5", good}, {"downloadUrl", service.PackageUrl("c")}});
    // The cached package is named after its MD5 text, so a value with path parts in it must not
    // get past this point.
    service.Reply("blender", {{"update", true}, {"md5", "../../../escape"}, {"downloadUrl", service.PackageUrl("d")}});
    // 33 characters, one too many.
    service.Reply("ue", {{"update", true}, {"md5", good + "0"}, {"downloadUrl", service.PackageUrl("e")}});
    service.Reply("su", {{"update", true}, {"md5", good}, {"downloadUrl", "file:///etc/passwd"}});
    // Upper-case digits pass the format check here, although Update() compares the sum
    // case-sensitively later on.
    service.Reply("houdini", {{"update", true}, {"md5", QString(32, 'F')}, {"downloadUrl", service.PackageUrl("g")}});
    const ScriptUpdate::UpdateList list = ScriptUpdate::GetUpdateList();
    // The list keeps the order of the queries, 3dsmax before houdini.
    EXPECT_EQ(list, (ScriptUpdate::UpdateList{{"3dsmax", service.PackageUrl("a"), good},
                                              {"houdini", service.PackageUrl("g"), QString(32, 'F')}}));
    EXPECT_TRUE(log.Contains("更新包MD5格式错误blender"));
    EXPECT_TRUE(log.Contains("更新包地址不可用su"));
    EXPECT_TRUE(log.Contains("检查更新3dsmax: {"));
}

TEST_F(ScriptUpdateTest, FailedQueriesMeanNoUpdate)
{
    TestKit::LogCapture log;
    // Nothing listens on this port, so each of the eight queries fails and logs one line; one
    // failure does not end the round.
    Settings::Instance()->Set("Vendrel", ScriptUpdate::kUpdateHost,
                              QString("http://127.0.0.1:%1").arg(TestKit::ClosedPort()));
    EXPECT_TRUE(ScriptUpdate::GetUpdateList().empty());
    EXPECT_EQ(log.LinesStartingWith("检查更新失败").size(), 8u);

    int asked = 0;
    // The callback returns false twice and true on the third call. Two more queries run and fail,
    // which takes the count from 8 to 10.
    EXPECT_TRUE(ScriptUpdate::GetUpdateList([&asked] { return ++asked > 2; }).empty());
    EXPECT_EQ(log.LinesStartingWith("检查更新失败").size(), 10u) << "the stop is seen between queries";
}

TEST_F(ScriptUpdateTest, UpdateBaseIsHttpsOrLoopback)
{
    const struct {
        const char* setting;
        QString base; // empty: refused
    } bases[] = {
        {"", "https://update.vendrel.example.com"},
        {"updates.example.org:8443/", "https://updates.example.org:8443"},
        {" http://127.0.0.1:81// ", "http://127.0.0.1:81"},
        {"http://localhost:81", "http://localhost:81"},
        {"http://updates.example.org", ""},
        {"ftp://files.example.org", ""},
        {"https://", ""},
    };
    for (const auto& c : bases) {
        Settings::Instance()->Set("Vendrel", ScriptUpdate::kUpdateHost, c.setting);
        const auto base = ScriptUpdate::UpdateBase();
        // A refused setting has no value and is compared as an empty string.
        EXPECT_EQ(base.value_or(QString()), c.base) << c.setting;
    }
}

// The packages are code installed into the DCC applications: neither the
// service nor a package is fetched over plain http from another machine.
// The trap shows that nothing went out: only the later control request
// reaches it.
TEST_F(ScriptUpdateTest, PlainHttpAwayFromLoopbackIsNeverFetched)
{
    // A usable c4d package is on offer throughout, so the cases also show what happens to a good
    // entry next to a refused one.
    const auto good = Package("c4d", "c4d.zip");
    const QString remote = "http://cdn.example.com/pkg/max.zip";
    const QString md5 = std::get<2>(good);
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string logged;
    };
    const Case cases[] = {
        {"http service",
         [] {
             Settings::Instance()->Set("Vendrel", ScriptUpdate::kUpdateHost, "http://update.example.com");
             EXPECT_TRUE(ScriptUpdate::GetUpdateList().empty());
         },
         "检查更新失败3dsmax: 更新服务地址无效: 拒绝非https地址"},
        {"http package offered",
         [&] {
             service.Reply("3dsmax", {{"update", true}, {"md5", md5}, {"downloadUrl", remote}});
             const auto list = ScriptUpdate::GetUpdateList();
             // Only the refused offer is dropped; the c4d entry from the same round stays in the
             // list.
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(std::get<0>(list.front()), "c4d");
         },
         "更新包地址不可用3dsmax: 拒绝非https地址"},
        {"http package listed",
         [&] {
             // The good entry comes first and is still not downloaded, as the request count of 0
             // below shows. One refused address stops the update before any package is fetched.
             const auto result = ScriptUpdate::Update({good, {"3dsmax", remote, md5}}, kIgnore);
             ASSERT_FALSE(result);
             EXPECT_TRUE(result.error().startsWith("下载更新包失败: 拒绝非https地址")) << result.error().toStdString();
         },
         "下载更新包失败: 3dsmax 拒绝非https地址"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case changes the host setting, so it is put back before each run.
        service.Use();
        // A fresh trap for each case keeps the hosts of one run out of the next.
        TestKit::ProxyTrap trap;
        ASSERT_TRUE(trap.Start());
        TestKit::LogCapture log;
        c.run();
        EXPECT_EQ(log.LinesStartingWith(c.logged).size(), 1u);
        EXPECT_EQ(service.server.RequestCount("/pkg/c4d.zip"), 0);
        EXPECT_TRUE(CacheFiles().isEmpty());
        // The shipped tree has no version.ini, so finding one would mean a package was unpacked.
        EXPECT_FALSE(QFile::exists(app.path + "/scripts/3dsMax/version.ini"));
        // Without this request an empty host list could also mean that the trap sees no traffic at
        // all.
        EXPECT_FALSE(Http::ReadUrl("http://control.example/x", {}, 5));
        EXPECT_EQ(trap.Hosts().join(" ").toStdString(), "control.example");
    }
}

TEST_F(ScriptUpdateTest, TwoAppsAreUpdatedReportedAndTheCacheEmptied)
{
    Package("3dsmax", "max.zip");
    Package("maya", "maya.zip");
    const ScriptUpdate::UpdateList list = ScriptUpdate::GetUpdateList();
    ASSERT_EQ(list.size(), 2u);

    QStringList stages;
    std::mutex mutex;
    const auto result = ScriptUpdate::Update(list, [&](const QString& stage, const std::shared_ptr<Sync::Speed>&) {
        std::lock_guard lock(mutex);
        // Repeated reports of one stage are folded into one entry. The two entries expected below
        // therefore also show that both downloads end before unpacking begins; alternating per app
        // would give four.
        if (stages.isEmpty() || stages.last() != stage)
            stages << stage;
    });
    ASSERT_TRUE(result) << result.error().toStdString();
    EXPECT_EQ(*result, "3dsmax插件更新成功\nmaya插件更新成功");
    EXPECT_EQ(stages, QStringList({"下载更新包", "解压缩更新包"}));
    EXPECT_EQ(TestKit::ReadFile(app.path + "/scripts/3dsMax/new/max.zip.txt"), "content of max.zip");
    EXPECT_FALSE(QFile::exists(app.path + "/scripts/3dsmax")) << "the existing folder of another case is used";
    EXPECT_EQ(TestKit::ReadFile(app.path + "/scripts/maya/new/maya.zip.txt"), "content of maya.zip");
    EXPECT_TRUE(CacheFiles().isEmpty());

    // The next query sends the version the package left.
    ScriptUpdate::GetUpdateList();
    // The 2030 date comes from the version.ini inside maya.zip, so this shows that the unpacked
    // file is what the next query reads.
    EXPECT_EQ(service.Versions().value("maya"),
              QString::number(QDateTime::fromString("2030/01/01 00:00:00", "yyyy/MM/dd hh:mm:ss").toSecsSinceEpoch()));
}

TEST_F(ScriptUpdateTest, AMismatchingPackageStopsBeforeUnpacking)
{
    const auto first = Package("c4d", "c4d.zip");
    const auto second = Package("maya", "maya.zip");
    const auto third = Package("houdini", "houdini.zip");
    // The right sum in upper case. It must be refused, because the comparison with the computed
    // lower-case text is exact.
    const QString upper = std::get<2>(first).toUpper();
    const struct {
        const char* name;
        ScriptUpdate::UpdateList list;
        // Number of packages left in the cache after the failure. With three entries it is 3: all
        // are downloaded before the bad second one stops the update, and none is removed.
        int cached;
    } cases[] = {
        {"upper-case md5", {{std::get<0>(first), std::get<1>(first), upper}}, 1},
        {"second of three", {first, {std::get<0>(second), std::get<1>(second), QString(32, '0')}, third}, 3},
    };
    for (const auto& c : cases) {
        // The cache keeps its files after a failure, so it is emptied to make each count belong to
        // its own case.
        QDir(Platform::Paths::CacheDir("ScriptsUpdate")).removeRecursively();
        TestKit::LogCapture log;
        const auto result = ScriptUpdate::Update(c.list, kIgnore);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), "压缩包MD5不匹配") << c.name;
        EXPECT_EQ(log.LinesStartingWith("更新包MD5不匹配 ").size(), 1u) << c.name;
        // In the second case c4d has a matching sum and comes first, yet it is not unpacked
        // either: the mismatch of a later entry stops the whole list.
        EXPECT_FALSE(QFile::exists(app.path + "/scripts/c4d/version.ini")) << c.name;
        EXPECT_FALSE(QFile::exists(app.path + "/scripts/houdini")) << c.name;
        EXPECT_EQ(CacheFiles().size(), c.cached) << c.name;
    }
}

TEST_F(ScriptUpdateTest, FailedDownloadsAndHostileArchivesWriteNothingOutside)
{
    const QString hostile = TestKit::TestRoot() + "/packages/hostile.zip";
    // The sum is correct, so the package passes the MD5 check and the refusal has to come from the
    // unpacking step.
    const QString md5 = MakePackage(hostile, {{"ok.txt", "ok"}, {"../../escaped.txt", "x"}});
    service.Offer("su", hostile);
    const auto list = ScriptUpdate::GetUpdateList();
    ASSERT_EQ(list.size(), 1u);
    const auto result = ScriptUpdate::Update(list, kIgnore);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().startsWith("解压缩更新包失败: ")) << result.error().toStdString();
    // The valid entry ahead of the bad one is not left behind either.
    EXPECT_FALSE(QFile::exists(app.path + "/scripts/su/ok.txt"));
    // Two levels up from "scripts/su" is the application folder, which lies under the test root,
    // so the search covers the whole root.
    QDirIterator it(TestKit::TestRoot(), {"escaped.txt"}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext());
    // A package that fails to unpack stays in the cache, under its MD5 text as file name.
    EXPECT_EQ(CacheFiles(), QStringList({md5}));

    // No package was routed under this name, so the download itself fails.
    const auto missing = ScriptUpdate::Update({{"su", service.PackageUrl("none.zip"), QString(32, 'b')}}, kIgnore);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().startsWith("下载更新包失败: ")) << missing.error().toStdString();
}

// The first step is 1024 and the later ones are 1000, so M is 1024000 bytes and G is 1024000000.
// 1023999 bytes are 999.999K, which rounds to "1000.00K", while 1024000 bytes already give
// "1.00M". At the next border 1024000000 bytes still show as "1000.00M". Zero gives a dash.
TEST_F(ScriptUpdateTest, FormatSize)
{
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "-"},           {1024, "1.00K"},          {1536, "1.50K"},         {1023999, "1000.00K"},
        {1024000, "1.00M"}, {1024000000, "1000.00M"}, {2048000000LL, "2.00G"}, {3072000000000LL, "3.00T"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptUpdate::FormatSize(c.bytes), c.text) << c.bytes;
}

} // namespace
