/*
 * Compares the folders that Platform::Paths reports with the DOCK_ environment variables, and
 * checks where Windows paths land on Linux. Expected values are built from the same variables or
 * from DataRoot, so the tests hold wherever a run puts its folders. FromWindows is covered twice:
 * once for the mapping itself and once for paths whose .. parts climb.
 */
#include "Platform/Paths.h"

#include <gtest/gtest.h>

#include <QDir>

namespace Paths = Platform::Paths;

namespace {

TEST(Paths, RootsComeFromTheEnvironment)
{
    EXPECT_EQ(Paths::RegistryRoot(), QDir::cleanPath(qEnvironmentVariable("DOCK_REGISTRY_ROOT")));
    EXPECT_EQ(Paths::DataRoot(), QDir::cleanPath(qEnvironmentVariable("DOCK_DATA_ROOT")));
    EXPECT_EQ(Paths::SettingsDir(), QDir::cleanPath(qEnvironmentVariable("DOCK_SETTINGS_DIR")));
    EXPECT_EQ(Paths::KeyFile(), QDir::cleanPath(qEnvironmentVariable("DOCK_KEY_FILE")));
}

TEST(Paths, RoamingAppDataLiesUnderTheDataRoot)
{
    EXPECT_EQ(Paths::RoamingAppData(), Paths::DataRoot() + "/AppData/Roaming");
}

TEST(Paths, TheCacheFolderIsPerUserUnderTheDataRoot)
{
    EXPECT_EQ(Paths::CacheDir(), Paths::DataRoot() + "/cache");
    EXPECT_EQ(Paths::CacheDir("HotUpdate"), Paths::DataRoot() + "/cache/HotUpdate");
    EXPECT_EQ(Paths::CacheDir("tmp/qr_customer"), Paths::DataRoot() + "/cache/tmp/qr_customer");
}

TEST(Paths, FromWindowsMapsFixedFoldersUnderTheDataRoot)
{
    const QString data = Paths::DataRoot();
    // ProgramData matches only as a whole folder name, so C:/ProgramDataX/a goes to drives/C
    // instead. Drive letters come out in upper case.
    const struct {
        const char* windows;
        QString expected;
    } cases[] = {
        {"C:/ProgramData/Vendrel/config.ini", data + "/ProgramData/Vendrel/config.ini"},
        {"C:\\ProgramData\\Vendrel\\a.txt", data + "/ProgramData/Vendrel/a.txt"},
        {"c:/programdata", data + "/ProgramData"},
        {"C:/ProgramDataX/a", data + "/drives/C/ProgramDataX/a"},
        {"D:/work/scene.max", data + "/drives/D/work/scene.max"},
        {"d:\\work\\..\\scene.max", data + "/drives/D/scene.max"},
        {"Z:", data + "/drives/Z"},
        {"/already/linux", "/already/linux"},
        {"relative/path", "relative/path"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Paths::FromWindows(c.windows), c.expected) << c.windows;
}

TEST(Paths, FromWindowsNeverLeavesTheDataRoot)
{
    const QString data = Paths::DataRoot();
    // Climbing counts from the drive's root, not from the mapped folder: C:/ProgramData/../x means
    // C:/x and lands in drives/C/x, while one more .. passes the root and is refused.
    const struct {
        const char* windows;
        QString expected; // empty: refused
    } cases[] = {
        {"C:/ProgramData/../../x", ""},
        {"D:/../../../x", ""},
        {"D:\\..\\x", ""},
        {"C:/ProgramData/Vendrel/../../../etc/passwd", ""},
        {"C:/ProgramData/../x", data + "/drives/C/x"},
        {"C:/ProgramData/./Vendrel/../Ostrick/a", data + "/ProgramData/Ostrick/a"},
        {"E:/a/b/../../c", data + "/drives/E/c"},
    };
    for (const auto& c : cases) {
        const QString mapped = Paths::FromWindows(c.windows);
        EXPECT_EQ(mapped, c.expected) << c.windows;
        if (!mapped.isEmpty()) {
            // The added slash keeps a sibling folder whose name merely starts like the data root
            // from passing.
            EXPECT_TRUE(mapped.startsWith(data + "/")) << c.windows;
        }
    }
}

} // namespace
