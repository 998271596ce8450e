// DCC discovery, the install-path map and the start-up script installation,
// against a registry-store fixture and private application and data folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <Platform/Paths.h>
#include <Utils/Settings.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include <unistd.h>

#include "Analysis/DccScan.h"
#include "Analysis/PluginManager.h"
#include "Main/LogCapture.h"
#include "Main/TestRoots.h"
#include "PluginTestKit.h"
#include "Support/ThreadState.h"
#include "Support/Wait.h"

namespace {

using namespace PluginTest;
using Results = PluginManager::Results;

// (app type, version, folder) of every record.
QStringList Describe(const Results& results)
{
    QStringList lines;
    for (const auto& r : results)
        lines << QString("%1|%2|%3").arg(r->appType).arg(r->version, r->installPath);
    return lines;
}

// Gives the same text form as Describe, so expected and found records compare as plain strings.
// The two-argument arg call fills both places in one pass, so a percent sign in a folder name is
// not taken for a placeholder.
QString Line(int appType, const QString& version, const QString& folder)
{
    return QString("%1|%2|%3").arg(appType).arg(version, folder);
}

// The files below `folder`, relative, in walk order.
QStringList AllFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // The directory iterator promises no order, so sorting makes two lists of the same files
    // equal. Folders are not listed, so an empty one goes unnoticed.
    files.sort();
    return files;
}

// Two scans use this key: the second Cinema 4D pass and the Blender scan.
const QString kUninstall = "Microsoft\\Windows\\CurrentVersion\\Uninstall";

// A new fixture object is built for each test, and with it a new AppFolderCopy. Tests reach the
// application folder through app.path, to plant a file, remove a script or read what was copied.
// The DCC folders come from MakeInstall and the registry entries from SetRegistry, and both must
// be in place before a scan or an installation runs.
class PluginManagerTest : public ::testing::Test {
protected:
    AppFolderCopy app;
};

TEST_F(PluginManagerTest, ScansTakeOnlyQualifyingInstallations)
{
    const QString max = MakeInstall("max2024", {"3dsMax.exe"});
    // The product name of this installation has no four-digit year, so it is still found but with
    // an empty version.
    const QString maxBare = MakeInstall("maxbare", {"3dsMax.exe"});
    const QString max2025 = MakeInstall("max2025", {"3dsMax.exe"});
    // A folder without the program file. Max "Gone" and Unreal 5.4 point to it, and neither may
    // appear in the results.
    const QString noExe = MakeInstall("noexe", {});
    SetRegistry("Autodesk\\3dsMax\\14.0", "2024", {{"Installdir", max}, {"ProductName", "Autodesk 3ds Max 2024"}});
    // This entry names the same folder as the one above and has a readable year, 2014, yet no
    // record is expected for it.
    SetRegistry("Autodesk\\3dsMax\\14.0", "14.0", {{"Installdir", max}, {"ProductName", "3ds Max 2014"}});
    SetRegistry("Autodesk\\3dsMax\\14.0", "Bare", {{"Installdir", maxBare}, {"ProductName", "3ds Max Design"}});
    SetRegistry("Autodesk\\3dsMax\\14.0", "Gone", {{"Installdir", noExe}, {"ProductName", "3ds Max 2020"}});
    // This key sits directly under 3dsMax, not under 14.0, so the scan has to look at both levels.
    SetRegistry("Autodesk\\3dsMax", "2025", {{"Installdir", max2025}, {"ProductName", "3ds Max 2025"}});

    const QString c4d = MakeInstall("c4d", {"Cinema 4D.exe"});
    // The first pass keeps the part before the dot, so "2023.100" gives "2023". The uninstall pass
    // puts an R in front, giving "R2023", and a version without digits leaves "R". One folder may
    // thus yield several records. "Maxon lower" is dropped because the name is matched with its
    // case.
    SetRegistry("MAXON", "Cinema 4D 2023", {{"Location", c4d}, {"Version", "2023.100"}});
    SetRegistry("MAXON", "Cinema 4D R21", {{"Location", c4d}, {"Version", "21"}});
    SetRegistry(kUninstall, "MAXON Cinema 4D 2023", {{"InstallLocation", c4d}, {"DisplayVersion", "2023.100"}});
    SetRegistry(kUninstall, "Maxon lower", {{"InstallLocation", c4d}, {"DisplayVersion", "2024"}});
    SetRegistry(kUninstall, "MAXON no digits", {{"InstallLocation", c4d}, {"DisplayVersion", "beta"}});

    const QString maya = MakeInstall("maya", {"bin/maya.exe"});
    SetRegistry("Autodesk\\Maya", "2024", {{"Other", "1"}});
    SetRegistry("Autodesk\\Maya\\2024\\Setup", "InstallPath", {{"MAYA_INSTALL_LOCATION", maya}});
    // Capabilities is a sibling of the version keys with the same layout below it, but it must not
    // be taken for a version.
    SetRegistry("Autodesk\\Maya\\Capabilities\\Setup", "InstallPath", {{"MAYA_INSTALL_LOCATION", maya}});

    const QString blender = MakeInstall("blender", {"Blender.exe"});
    // This entry qualifies and keeps its full version, 4.1.0. B2 has a key name without braces and
    // B3 a display name that is not exactly "Blender", so both are left out.
    SetRegistry(kUninstall, "{B1}",
                {{"DisplayName", "Blender"}, {"DisplayVersion", "4.1.0"}, {"InstallLocation", blender}});
    SetRegistry(kUninstall, "B2",
                {{"DisplayName", "Blender"}, {"DisplayVersion", "4.0"}, {"InstallLocation", blender}});
    SetRegistry(kUninstall, "{B3}",
                {{"DisplayName", "Blender 4.1"}, {"DisplayVersion", "4.1"}, {"InstallLocation", blender}});

    const QString houdini = MakeInstall("houdini", {"bin/hython.exe"});
    // Versions are cut to two parts, so 19.5.303 becomes 19.5, while a lone 20 stays as it is. The
    // entry with a small h is skipped; otherwise a 20.0 would show up.
    SetRegistry("Side Effects Software", "Houdini 19.5.303", {{"InstallPath", houdini}});
    SetRegistry("Side Effects Software", "Houdini 20", {{"InstallPath", houdini}});
    SetRegistry("Side Effects Software", "houdini 20.0.547", {{"InstallPath", houdini}});

    const QString ue = MakeInstall("ue", {"Engine/Binaries/Win64/UnrealEditor-Cmd.exe"});
    SetRegistry("EpicGames\\Unreal Engine", "5.3", {{"InstalledDirectory", ue}});
    SetRegistry("EpicGames\\Unreal Engine", "5.4", {{"InstalledDirectory", noExe}});

    // SketchUp is found by folder name, not through the registry. "Other 2023" has the wrong name,
    // and "SketchUp 2024.txt" is a file and not a folder.
    const QString sketchUp = Platform::Paths::FromWindows("C:/ProgramData/SketchUp");
    QDir().mkpath(sketchUp + "/SketchUp 2023");
    QDir().mkpath(sketchUp + "/Other 2023");
    TestKit::WriteFile(sketchUp + "/SketchUp 2024.txt", "x");

    // The scans run while this array is being initialised, so all registry entries and folders
    // must exist by this point.
    const struct {
        const char* dcc;
        Results results;
        QStringList expected;
    } cases[] = {
        {"3ds Max", DccScan::Max(), {Line(0, "2024", max), Line(0, "", maxBare), Line(0, "2025", max2025)}},
        {"Cinema 4D",
         DccScan::C4d(),
         {Line(1, "2023", c4d), Line(1, "21", c4d), Line(1, "R2023", c4d), Line(1, "R", c4d)}},
        {"Maya", DccScan::Maya(), {Line(2, "2024", maya)}},
        {"Blender", DccScan::Blender(), {Line(3, "4.1.0", blender)}},
        {"Houdini", DccScan::Houdini(), {Line(6, "19.5", houdini), Line(6, "20", houdini)}},
        {"Unreal Engine", DccScan::Ue(), {Line(4, "5.3", ue)}},
        {"SketchUp", DccScan::SketchUp(), {Line(5, "2023", sketchUp + "/SketchUp 2023")}},
    };
    for (const auto& c : cases) {
        QStringList found = Describe(c.results);
        QStringList expected = c.expected;
        // Registry enumeration order is the store's; compare as sets.
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected) << c.dcc;
        // A scan copies nothing, so its records start out as succeeded with no error; a later
        // failed copy is what changes them.
        for (const auto& r : c.results)
            EXPECT_TRUE(r->succeed && r->error.isEmpty()) << c.dcc;
    }
    // Type 5 has no program file to check. The function then returns this message in place of a
    // path.
    EXPECT_EQ(PluginManager::AppExecutable(5, sketchUp + "/SketchUp 2023"), "错误的APP_TYPE");
}

TEST_F(PluginManagerTest, TwoPassesKeepTheirOrder)
{
    const QString c4d = MakeInstall("c4d", {"Cinema 4D.exe"});
    SetRegistry("MAXON", "Cinema 4D 2023", {{"Location", c4d}, {"Version", "2023.100"}});
    SetRegistry(kUninstall, "MAXON Cinema 4D 2023", {{"InstallLocation", c4d}, {"DisplayVersion", "2023.100"}});
    // The lists are compared unsorted here: records from the MAXON key come before those from the
    // uninstall key.
    EXPECT_EQ(Describe(DccScan::C4d()), QStringList({Line(1, "2023", c4d), Line(1, "R2023", c4d)}));
}

TEST_F(PluginManagerTest, MapLoadsFromTextAndSavesSorted)
{
    // Text that is not a JSON object gives an empty map. A type key that is not a number ends up
    // under type 0, and an empty version is kept as a key of its own.
    const struct {
        const char* text;
        PluginManager::InstallPathMap expected;
    } cases[] = {
        {"", {}},
        {"[1, 2]", {}},
        {"not json", {}},
        {"\"text\"", {}},
        {R"({"x": {"v": "/a"}})", {{0, {{"v", "/a"}}}}},
        {R"({"2": {"2024": "/maya", "": "/bare"}, "6": {"20": "/h"}})",
         {{2, {{"2024", "/maya"}, {"", "/bare"}}}, {6, {{"20", "/h"}}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginManager::ParseInstallPaths(c.text), c.expected) << c.text;

    // Collapsing the white space makes the comparison independent of line breaks and indentation;
    // an empty object then reads "{ }".
    EXPECT_EQ(PluginManager::InstallPathsText({}).simplified(), "{ }");
    const PluginManager::InstallPathMap map = {{6, {{"20", "/h"}}}, {0, {{"2024", "/m"}}}};
    const QString text = PluginManager::InstallPathsText(map);
    EXPECT_TRUE(text.contains('\n')) << "indented form";
    // The map was written with 6 first, but the text has type 0 ahead of it. Reading the text back
    // must give an equal map.
    EXPECT_LT(text.indexOf("\"0\""), text.indexOf("\"6\""));
    EXPECT_EQ(PluginManager::ParseInstallPaths(text), map);
}

TEST_F(PluginManagerTest, InstanceLoadsTheSettingAndKeepsTheLastFolder)
{
    // The setting is stored before the manager is asked for, because the manager is expected to
    // take "/old" from it.
    Settings::Instance()->Set("Vendrel", "CgSoftwareInstallPath", R"({"2": {"2024": "/old"}})");
    PluginManager* manager = PluginManager::Instance();
    EXPECT_EQ(manager, PluginManager::Instance());
    EXPECT_EQ(manager->InstallPaths(2).value("2024"), "/old");
    manager->SetInstallPath(2, "2024", "/first");
    // One type and version hold a single folder, so this call replaces "/first", and
    // WriteInstallPath then stores only "/second".
    manager->SetInstallPath(2, "2024", "/second");
    manager->WriteInstallPath();
    EXPECT_EQ(PluginManager::ParseInstallPaths(Settings::Instance()->Get("Vendrel", "CgSoftwareInstallPath")),
              (PluginManager::InstallPathMap{{2, {{"2024", "/second"}}}}));
}

TEST_F(PluginManagerTest, AppExecutableAndExtractVersion)
{
    // The folder "/i" need not exist, since only the path is put together. For Maya the result is
    // mayabatch.exe, while the scans in these tests find Maya by maya.exe, so a folder can pass
    // the scan and still fail ManualFix.
    const struct {
        int appType;
        QString expected;
    } executables[] = {
        {0, "/i/3dsMax.exe"},
        {1, "/i/Cinema 4D.exe"},
        {2, "/i/bin/mayabatch.exe"},
        {3, "/i/blender.exe"},
        {4, "/i/Engine/Binaries/Win64/UnrealEditor-Cmd.exe"},
        {6, "/i/bin/hython.exe"},
        {5, "错误的APP_TYPE"},
        {7, "错误的APP_TYPE"},
        {-1, "错误的APP_TYPE"},
    };
    for (const auto& c : executables)
        EXPECT_EQ(PluginManager::AppExecutable(c.appType, "/i"), c.expected) << c.appType;

    // The version is the first run of four digits. "12345" gives "1234", "202" is too short, and
    // "20 24" is not joined across the space.
    const struct {
        const char* text;
        const char* expected;
    } versions[] = {
        {"Autodesk 3ds Max 2024", "2024"},
        {"3ds Max 2023 and 2024", "2023"},
        {"12345", "1234"},
        {"3ds Max 202", ""},
        {"", ""},
        {"v20 24", ""},
    };
    for (const auto& c : versions)
        EXPECT_EQ(PluginManager::ExtractVersion(c.text), c.expected) << c.text;
}

TEST_F(PluginManagerTest, InstallReplacesMaxscriptAndCopiesTheSharedFolders)
{
    // This file is planted in the old folder to show that maxscript is replaced as a whole and not
    // merely overwritten file by file.
    TestKit::WriteFile(app.path + "/maxscript/by-hand.ms", "x");
    const Results results = PluginManager::Instance()->InstallPlugin();
    // No DCC is registered, so there are no records, but the shared folders are copied and an
    // empty map is saved all the same.
    EXPECT_TRUE(results.isEmpty());
    EXPECT_FALSE(QFile::exists(app.path + "/maxscript/by-hand.ms"));
    // A shipped file contains "shipped " and its own relative path, so the content read at the
    // destination tells which source file was copied there.
    EXPECT_EQ(TestKit::ReadFile(app.path + "/maxscript/vdl_startup.mse"), "shipped scripts/3dsMax/vdl_startup.mse");
    EXPECT_EQ(TestKit::ReadFile(Platform::Paths::FromWindows(
                  "C:/ProgramData/Autodesk/ApplicationPlugins/VendrelMax2025/PackageContents.xml")),
              "shipped scripts/3dsMax/VendrelMax2025/PackageContents.xml");
    EXPECT_EQ(TestKit::ReadFile(Platform::Paths::FromWindows("C:/ProgramData/Kestrune/scripts/maya/vendrel.mod")),
              "shipped scripts/maya/vendrel.mod");
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "CgSoftwareInstallPath").simplified(), "{ }");
}

TEST_F(PluginManagerTest, InstallCopiesStartupFilesRecordsInOrderAndSaves)
{
    const QString max = MakeInstall("max", {"3dsMax.exe"});
    const QString c4d = MakeInstall("c4d", {"Cinema 4D.exe"});
    const QString maya = MakeInstall("maya", {"bin/maya.exe"});
    const QString blender = MakeInstall("blender", {"Blender.exe"});
    const QString houdini = MakeInstall("houdini", {"bin/hython.exe"});
    const QString ue = MakeInstall("ue", {"Engine/Binaries/Win64/UnrealEditor-Cmd.exe"});
    SetRegistry("Autodesk\\3dsMax\\14.0", "2024", {{"Installdir", max}, {"ProductName", "3ds Max 2024"}});
    SetRegistry("MAXON", "C4D", {{"Location", c4d}, {"Version", "2023.1"}});
    SetRegistry(kUninstall, "MAXON C4D", {{"InstallLocation", c4d}, {"DisplayVersion", "2023.1"}});
    SetRegistry("Autodesk\\Maya", "2024", {{"x", "1"}});
    SetRegistry("Autodesk\\Maya\\2024\\Setup", "InstallPath", {{"MAYA_INSTALL_LOCATION", maya}});
    SetRegistry(kUninstall, "{B}",
                {{"DisplayName", "Blender"}, {"DisplayVersion", "4.1"}, {"InstallLocation", blender}});
    SetRegistry("Side Effects Software", "Houdini 20.0.547", {{"InstallPath", houdini}});
    SetRegistry("EpicGames\\Unreal Engine", "5.3", {{"InstalledDirectory", ue}});
    const QString sketchUp = Platform::Paths::FromWindows("C:/ProgramData/SketchUp/SketchUp 2023");
    QDir().mkpath(sketchUp);
    const QString roaming = Platform::Paths::RoamingAppData() + "/MAXON";
    // Four roaming folders cover the rule: the name must start with Cinema 4D in whatever case,
    // and a plugins folder must already exist. The third lacks plugins and the fourth has another
    // name.
    QDir().mkpath(roaming + "/Cinema 4D 2023_ABC/plugins");
    QDir().mkpath(roaming + "/cinema 4d r25/plugins");
    QDir().mkpath(roaming + "/CINEMA 4D 2024");
    QDir().mkpath(roaming + "/Other/plugins");

    const Results results = PluginManager::Instance()->InstallPlugin();

    // Records keep the order of installation, which is not the order of the type numbers: Houdini,
    // 6, comes before Unreal, 4, and SketchUp, 5, is last.
    EXPECT_EQ(Describe(results), QStringList({Line(0, "2024", max), Line(1, "2023", c4d), Line(1, "R2023", c4d),
                                              Line(2, "2024", maya), Line(3, "4.1", blender), Line(6, "20.0", houdini),
                                              Line(4, "5.3", ue), Line(5, "2023", sketchUp)}));
    for (const auto& r : results)
        EXPECT_TRUE(r->succeed) << r->error.toStdString();
    // Max gets its script in two places, and the Cinema 4D folder gets one file although two
    // records point to it. Blender, Houdini and Unreal are recorded without a start-up file in
    // this list.
    const struct {
        QString path;
        QByteArray content;
    } copies[] = {
        {max + "/stdplugs/vdl/vdl_startup.mse", "shipped scripts/3dsMax/vdl_startup.mse"},
        {max + "/scripts/Startup/vdl_startup.mse", "shipped scripts/3dsMax/vdl_startup.mse"},
        {c4d + "/plugins/vdl/vdl_startup.pypv", "shipped scripts/c4d/vdl_startup.pypv"},
        {maya + "/modules/vendrel.mod", "shipped scripts/maya/vendrel.mod"},
        {sketchUp + "/SketchUp/Plugins/vendrel.rbs", "shipped scripts/su/vendrel.rbs"},
        {roaming + "/Cinema 4D 2023_ABC/plugins/vdl/vdl_startup.pypv", "shipped scripts/c4d/vdl_startup.pypv"},
        {roaming + "/cinema 4d r25/plugins/vdl/vdl_startup.pypv", "shipped scripts/c4d/vdl_startup.pypv"},
    };
    for (const auto& c : copies)
        EXPECT_EQ(TestKit::ReadFile(c.path), c.content) << c.path.toStdString();
    // A missing plugins folder must not be created by the installation.
    EXPECT_FALSE(QFile::exists(roaming + "/CINEMA 4D 2024/plugins"));
    EXPECT_FALSE(QFile::exists(roaming + "/Other/plugins/vdl"));

    const auto saved = PluginManager::ParseInstallPaths(Settings::Instance()->Get("Vendrel", "CgSoftwareInstallPath"));
    EXPECT_EQ(saved, PluginManager::Instance()->InstallPaths());
    // Both version names of the one Cinema 4D folder are stored, since the version is the key of
    // the inner map.
    EXPECT_EQ(saved.value(1), (QMap<QString, QString>{{"2023", c4d}, {"R2023", c4d}}));
    EXPECT_EQ(saved.value(5).value("2023"), sketchUp);
}

TEST_F(PluginManagerTest, FailedCopiesMarkTheirRecords)
{
    // Run as root, so a file where a folder must go blocks the copy.
    const QString max = MakeInstall("max", {"3dsMax.exe", "stdplugs"});
    // In this folder stdplugs is a file, which blocks the first of the two Max copies. The next
    // one has a file at scripts/Startup, which blocks the second copy instead.
    SetRegistry("Autodesk\\3dsMax\\14.0", "2024", {{"Installdir", max}, {"ProductName", "3ds Max 2024"}});
    const QString maxStartupOnly = MakeInstall("max2", {"3dsMax.exe", "scripts/Startup"});
    SetRegistry("Autodesk\\3dsMax\\14.0", "2025", {{"Installdir", maxStartupOnly}, {"ProductName", "3ds Max 2025"}});
    const QString sketchUp = Platform::Paths::FromWindows("C:/ProgramData/SketchUp/SketchUp 2023");
    // A file named SketchUp stands where the path SketchUp/Plugins needs a folder, so this copy
    // fails as well.
    TestKit::WriteFile(sketchUp + "/SketchUp", "x");

    TestKit::LogCapture log;
    const Results results = PluginManager::Instance()->InstallPlugin();
    ASSERT_EQ(results.size(), 3);
    // The key is the type number directly followed by the version, so type 0 with "2024" becomes
    // "02024" and SketchUp becomes "52023". The size check above comes first, because equal keys
    // would silently merge here.
    QMap<QString, std::shared_ptr<Model::InstallPluginResult>> byVersion;
    for (const auto& r : results)
        byVersion[QString::number(r->appType) + r->version] = r;

    const auto blocked = byVersion.value("02024");
    ASSERT_TRUE(blocked);
    EXPECT_FALSE(blocked->succeed);
    EXPECT_TRUE(blocked->error.startsWith("拷贝文件失败 ")) << blocked->error.toStdString();
    // The message must go on after the prefix, so that it carries the cause of the failure.
    EXPECT_GT(blocked->error.size(), QString("拷贝文件失败 ").size());
    EXPECT_TRUE(QFile::exists(max + "/scripts/Startup/vdl_startup.mse")) << "the second copy is still tried";

    const auto startupOnly = byVersion.value("02025");
    ASSERT_TRUE(startupOnly);
    EXPECT_TRUE(startupOnly->succeed) << "only the first copy decides";
    // One line belongs to each blocked Max copy. The failed Startup copy is therefore logged,
    // although its record still counts as succeeded.
    EXPECT_EQ(log.LinesStartingWith("PluginManager::InstallMax 拷贝文件失败 ").size(), 2u);

    const auto su = byVersion.value("52023");
    ASSERT_TRUE(su);
    EXPECT_FALSE(su->succeed);
    const QString source = app.path + "/scripts/su/vendrel.rbs";
    EXPECT_TRUE(su->error.startsWith("拷贝文件失败 " + source + " => " + sketchUp + "/SketchUp/Plugins/vendrel.rbs "))
        << su->error.toStdString();
    for (const std::string& line : log.LinesStartingWith("PluginManager::"))
        EXPECT_EQ(line.find("vendrel.rbs"), std::string::npos) << "a SketchUp failure has no line of its own";
    // Failed installations are recorded all the same.
    EXPECT_EQ(PluginManager::Instance()->InstallPaths(0).value("2024"), max);
}

// Holds the first run inside its first log line until released.
class RunGate : public google::LogSink {
public:
    RunGate() { google::AddLogSink(this); }
    // The sink is removed in the destructor body, before the mutex and the condition variable are
    // destroyed, so no later log line can reach them.
    ~RunGate() override { google::RemoveLogSink(this); }
    void send(google::LogSeverity, const char*, const char*, int, const google::LogMessageTime&, const char* message,
              size_t length) override
    {
        // The message comes with a length and need not end in a null byte, so the string is built
        // from both. Other log lines pass without touching the lock.
        if (std::string(message, length) != "开始修复插件")
            return;
        std::unique_lock lock(mutex);
        // Only the first start waits; a second one is counted and goes on. The wait releases the
        // mutex, so Starts and Open can still be called while the run is held.
        if (++starts == 1)
            changed.wait(lock, [this] { return open; });
    }
    void Open()
    {
        std::lock_guard lock(mutex);
        // The gate stays open once opened. A run that arrives later sees the flag in the wait
        // condition and does not sleep.
        open = true;
        changed.notify_all();
    }
    int Starts()
    {
        std::lock_guard lock(mutex);
        return starts;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int starts = 0;
};

// Whether the thread sleeps in a futex wait, as a thread blocked on a mutex
// does.
bool BlockedInFutex(pid_t tid)
{
    return TestKit::FutexWaitOf(tid) != TestKit::FutexWait::None;
}

TEST_F(PluginManagerTest, ASecondRunWaitsForTheFirst)
{
    TestKit::LogCapture log; // lets INFO lines reach the gate
    RunGate gate;
    // This run stops inside its own log call and keeps what it holds at that point until the gate
    // opens.
    std::thread first([] { PluginManager::Instance()->InstallPlugin(); });
    const bool held = TestKit::WaitFor([&gate] { return gate.Starts() == 1; });
    // The thread must be released and joined before FAIL leaves the function: destroying a
    // std::thread that is still joinable ends the process.
    if (!held) {
        gate.Open();
        first.join();
        FAIL() << "the first run never started";
    }
    std::atomic<bool> secondDone = false;
    // Zero means that the second thread has not yet stored its id, so the wait below does not ask
    // about a thread it cannot name.
    std::atomic<pid_t> secondTid = 0;
    std::thread second([&secondDone, &secondTid] {
        secondTid = gettid();
        PluginManager::Instance()->InstallPlugin();
        secondDone = true;
    });
    // The second run either blocks (on the run lock: it touches no other one
    // before its first line) or, when it does not wait, starts and runs.
    EXPECT_TRUE(TestKit::WaitFor(
        [&] { return gate.Starts() > 1 || secondDone || (secondTid != 0 && BlockedInFutex(secondTid)); }));
    // With the first run still held, a count of 2 would mean that the second got past the run
    // lock.
    EXPECT_EQ(gate.Starts(), 1) << "the second run started while the first ran";
    EXPECT_FALSE(secondDone);
    // Opening comes before the joins; otherwise the first run would never end and join would wait
    // for ever.
    gate.Open();
    first.join();
    second.join();
    EXPECT_EQ(gate.Starts(), 2);
    EXPECT_TRUE(secondDone);
}

TEST_F(PluginManagerTest, ManualFixChecksInstallsAndRecords)
{
    PluginManager* manager = PluginManager::Instance();
    // The last two cases must fail: one folder is empty, and the other has maya.exe but not the
    // mayabatch.exe that AppExecutable names.
    const struct {
        int appType;
        QStringList files;
        bool succeeds;
        QStringList copied; // relative to the folder
    } cases[] = {
        {0, {"3dsMax.exe"}, true, {"scripts/Startup/vdl_startup.mse", "stdplugs/vdl/vdl_startup.mse"}},
        {1, {"Cinema 4D.exe"}, true, {"plugins/vdl/vdl_startup.pypv"}},
        {2, {"bin/mayabatch.exe"}, true, {"modules/vendrel.mod"}},
        {3, {"blender.exe"}, true, {}},
        {4, {"Engine/Binaries/Win64/UnrealEditor-Cmd.exe"}, true, {}},
        {6, {"bin/hython.exe"}, true, {}},
        {0, {}, false, {}},
        {2, {"bin/maya.exe"}, false, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString folder = MakeInstall(QString("manual%1").arg(n++), c.files);
        // Since n has already been raised, folder manual0 goes with version v1. Types 0 and 2
        // occur twice, and the distinct versions keep an earlier success from being taken for a
        // record of the failing case.
        const QString version = QString("v%1").arg(n);
        // Files are listed before the fix, so the later comparison shows both that the scripts
        // arrived and that nothing else was added. For a failing case it proves the folder was
        // left alone.
        const QStringList before = AllFiles(folder);
        const auto fixed = manager->ManualFix(c.appType, version, folder);
        EXPECT_EQ(fixed.has_value(), c.succeeds) << c.appType;
        // A folder enters the map only when the fix succeeds.
        EXPECT_EQ(manager->InstallPaths(c.appType).contains(version), c.succeeds) << c.appType;
        QStringList expected = before + c.copied;
        expected.sort();
        EXPECT_EQ(AllFiles(folder), expected) << c.appType;
        if (!c.succeeds) {
            EXPECT_EQ(fixed.error(),
                      "软件路径不正确，没有找到文件\n" + PluginManager::AppExecutable(c.appType, folder));
        }
    }
    const auto sketchUp = manager->ManualFix(5, "2023", MakeInstall("su", {}));
    ASSERT_FALSE(sketchUp);
    // The section call takes what follows the first line break. For SketchUp that is the
    // AppExecutable message, so the manual fix always ends in this error for type 5.
    EXPECT_EQ(sketchUp.error().section('\n', 1), "错误的APP_TYPE");
    EXPECT_TRUE(manager->InstallPaths(5).isEmpty());
    // WriteInstallPath is not called here, so the match shows that ManualFix stores the map
    // itself.
    EXPECT_EQ(PluginManager::ParseInstallPaths(Settings::Instance()->Get("Vendrel", "CgSoftwareInstallPath")),
              manager->InstallPaths());
}

TEST_F(PluginManagerTest, ManualFixWithAFailedCopyRecordsNothing)
{
    // As above, stdplugs is a file and blocks the first Max copy. The program file is present, so
    // the path check passes and the failure comes from the copying.
    const QString max = MakeInstall("max", {"3dsMax.exe", "stdplugs"});
    const auto fixed = PluginManager::Instance()->ManualFix(0, "2024", max);
    ASSERT_FALSE(fixed);
    EXPECT_TRUE(fixed.error().startsWith("拷贝文件失败 "));
    // This differs from InstallPlugin, which records a folder even when its copy failed. Here both
    // the map and the stored setting stay empty.
    EXPECT_TRUE(PluginManager::Instance()->InstallPaths().isEmpty());
    EXPECT_TRUE(Settings::Instance()->Get("Vendrel", "CgSoftwareInstallPath").isEmpty());
}

// The start-up scripts do not ship with this tree: a user who has not put
// them beside the program learns which file is missing.
TEST_F(PluginManagerTest, AMissingStartupScriptIsNamedInTheFailure)
{
    const QString script = app.path + "/scripts/3dsMax/vdl_startup.mse";
    // Only the script is removed while the Max folder itself is valid, so the error has to come
    // from the missing source file.
    ASSERT_TRUE(QFile::remove(script));
    const auto fixed = PluginManager::Instance()->ManualFix(0, "2024", MakeInstall("max", {"3dsMax.exe"}));
    ASSERT_FALSE(fixed);
    // The text is compared in full: the prefix, the cause and the path of the script the user has
    // to supply.
    EXPECT_EQ(fixed.error(), "拷贝文件失败 源文件不存在 " + script);
}

} // namespace
