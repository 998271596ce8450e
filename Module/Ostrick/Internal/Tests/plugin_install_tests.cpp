// The 3ds Max installation with fake 3ds Max folders in the registry store
// and a script package in a redirected application folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <Platform/Paths.h>
#include <Platform/RegistryStore.h>

#include "Logic/functions.h"
#include "Logic/plugin_manager.h"
#include "Support/Files.h"

namespace {

const char kMaxKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\3dsMax";

class OstrickPluginInstallTest : public testing::Test {
protected:
    void SetUp() override
    {
        Functions::setApplicationDir(app.path());
        TestKit::WriteFile(app.filePath("oskscripts/3dsMax/ostrick_startup.mse"), "startup v2");
        TestKit::WriteFile(app.filePath("oskscripts/3dsMax/OstrickMax2025/PackageContents.xml"), "<package/>");
        TestKit::WriteFile(app.filePath("oskscripts/3dsMax/OstrickMax2025/bin/plugin.dlo"), "plugin");
        TestKit::WriteFile(app.filePath("maxscript/stale.ms"), "old copy");
        Platform::RegistryStore(kMaxKey).remove("");
    }
    void TearDown() override
    {
        Functions::setApplicationDir(QString());
        Platform::RegistryStore(kMaxKey).remove("");
    }
    // A 3ds Max release in the registry; its folder on drive D, with or
    // without its 3dsmax.exe. Returns the folder.
    QString addMax(const QString& key, const QString& productName, const QString& dirName, bool withExe = true)
    {
        Platform::RegistryStore store(kMaxKey);
        EXPECT_TRUE(store.setValue(key + "/Installdir", "D:\\Autodesk\\" + dirName + "\\"));
        EXPECT_TRUE(store.setValue(key + "/ProductName", productName));
        const QString folder = Platform::Paths::FromWindows("D:/Autodesk/" + dirName);
        QDir().mkpath(folder);
        if (withExe)
            TestKit::WriteFile(folder + "/3dsmax.exe", "exe");
        return folder;
    }
    static QString script(const QString& folder) { return folder + "/stdplugs/osk/ostrick_startup.mse"; }
    static QString package()
    {
        return Platform::Paths::FromWindows("C:/ProgramData/Autodesk/ApplicationPlugins/OstrickMax2025");
    }

    QTemporaryDir app;
};

TEST_F(OstrickPluginInstallTest, ProductNameTable)
{
    const QString max2025 = addMax("27.0", "Autodesk 3ds Max 2025", "Max2025");
    const QString max2024 = addMax("26.0", "Autodesk 3ds Max 2024", "Max2024");
    const QString beta = addMax("28.0", "Autodesk 3ds Max 2025 Beta", "Beta");
    const QString bare = addMax("25.0", "3ds Max 2023", "Bare");
    addMax("24.0", "Autodesk 3ds Max 2022", "NoExe", false);
    const QString deeper = addMax("14.0/old", "Something Else", "Deeper");
    TestKit::WriteFile(script(max2024), "startup v1");

    const QList<PluginManager::InstallResult> results = PluginManager::instance()->autoInstallPlugin();
    QMap<QString, PluginManager::InstallResult> byName;
    for (const auto& result : results)
        byName[result.productName] = result;
    ASSERT_EQ(results.size(), 5);
    EXPECT_EQ(results.last().productName, "Something Else");

    const struct {
        const char* name;
        QString folder;
        bool ok;
        const char* version;
        bool script;
    } cases[] = {
        {"Autodesk 3ds Max 2025", max2025, true, "2025", true},
        {"Autodesk 3ds Max 2024", max2024, true, "2024", true},
        {"Autodesk 3ds Max 2025 Beta", beta, true, "Beta", true},
        {"3ds Max 2023", bare, false, "2023", false},
        {"Something Else", deeper, true, "Else", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(byName.contains(c.name));
        const auto& result = byName[c.name];
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.version, c.version);
        EXPECT_EQ(result.folder, c.folder);
        EXPECT_TRUE(result.message.isEmpty()) << result.message.toStdString();
        EXPECT_EQ(QFileInfo::exists(script(c.folder)), c.script);
        if (c.script) {
            EXPECT_EQ(TestKit::ReadFile(script(c.folder)), "startup v2");
        }
    }
    EXPECT_EQ(TestKit::ReadFile(package() + "/bin/plugin.dlo"), "plugin");
    EXPECT_TRUE(QFileInfo::exists(app.filePath("maxscript/OstrickMax2025/PackageContents.xml")));
    EXPECT_FALSE(QFileInfo::exists(app.filePath("maxscript/stale.ms")));
}

TEST_F(OstrickPluginInstallTest, Max2025WithoutItsPackageKeepsTheScriptAndAsksForAnUpdate)
{
    QDir(app.filePath("oskscripts/3dsMax/OstrickMax2025")).removeRecursively();
    const QString folder = addMax("27.0", "Autodesk 3ds Max 2025", "Max2025");
    const auto results = PluginManager::instance()->autoInstallPlugin();
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results[0].ok);
    EXPECT_EQ(results[0].message, "插件缺失必要的文件：OstrickMax2025\n请尝试点击检查更新");
    EXPECT_TRUE(QFileInfo::exists(script(folder)));
}

TEST_F(OstrickPluginInstallTest, MissingExecutableAndRefusedCopy)
{
    QString message;
    EXPECT_FALSE(PluginManager::instance()->installStartupScript(app.filePath("none/3dsmax.exe"), message));
    EXPECT_EQ(message, "路径不正确，没有在路径下找到3dsMax.exe");

    const QString folder = addMax("26.0", "Autodesk 3ds Max 2024", "Locked");
    // A file where the plug-in folder belongs: the copy cannot make it.
    TestKit::WriteFile(folder + "/stdplugs", "in the way");
    EXPECT_FALSE(PluginManager::instance()->installStartupScript(folder + "/3dsmax.exe", message));
    EXPECT_EQ(message, "插件文件拷贝失败: " + app.filePath("oskscripts/3dsMax/ostrick_startup.mse") + " -> " +
                           script(folder) + "，请尝试以管理员身份重新运行Ostrick。");
}

} // namespace
