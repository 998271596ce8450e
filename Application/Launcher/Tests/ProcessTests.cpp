// The real launcher, copied with a fake host into a temporary application folder.
#include "ZipMaker.h"

#include <Platform/Paths.h>
#include <Platform/SingleInstance.h>

#include "Support/Files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class LauncherProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = QFileInfo(dir.path()).canonicalFilePath();
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("DOCK_APP_DIR") + "/VendrelClient", app + "/VendrelClient"));
        // The fake host notes that it ran, with its working folder.
        // Appends, so each start leaves a line of its own.
        WriteHost("#!/bin/sh\npwd >> \"$(dirname \"$0\")/host-started\"\n");
    }

    void WriteHost(const QByteArray& script)
    {
        const QString host = app + "/VendrelTrayDock";
        TestKit::WriteFile(host, script);
        QFile::setPermissions(host, QFile::permissions(host) | QFile::ExeOwner | QFile::ExeUser);
    }

    int RunLauncher()
    {
        QProcess launcher;
        launcher.start(app + "/VendrelClient", QStringList());
        if (!launcher.waitForFinished(20000)) {
            launcher.kill();
            return -1;
        }
        return launcher.exitCode();
    }

    // The fake host's line is whole once it ends in a newline: the file is
    // there from the moment the shell opens it, before the line is written.
    bool HostStarted() const
    {
        return QTest::qWaitFor([this] { return TestKit::ReadFile(app + "/host-started").endsWith('\n'); }, 30000);
    }

    QString LogText() const
    {
        const QStringList logs = QDir(app + "/logs").entryList({"updater.*.log"}, QDir::Files);
        return logs.size() == 1 ? QString::fromUtf8(TestKit::ReadFile(app + "/logs/" + logs[0])) : QString();
    }

    QTemporaryDir dir;
    QString app;
};

TEST_F(LauncherProcessTest, InstallsThePackageFromTheUsersCacheThenStartsTheHost)
{
    // Where the host's check leaves them (the launcher inherits the test's roots).
    const QString pkg = Platform::Paths::CacheDir("HotUpdate/pkg");
    const QString dat = Platform::Paths::CacheDir("HotUpdate/dat");
    QDir().mkpath(QFileInfo(pkg).path());
    ASSERT_TRUE(TestZip::Write(
        pkg, {{"VendrelTrayDock", "#!/bin/sh\npwd >> \"$(dirname \"$0\")/host-started\"\n"}, {"data/new.txt", "new"}}));
    TestKit::WriteFile(dat, QCryptographicHash::hash(TestKit::ReadFile(pkg), QCryptographicHash::Md5).toHex());

    EXPECT_EQ(RunLauncher(), 0);
    EXPECT_TRUE(HostStarted()); // the installed host, still executable
    EXPECT_EQ(TestKit::ReadFile(app + "/data/new.txt"), "new");
    EXPECT_FALSE(QFile::exists(pkg));
    EXPECT_FALSE(QFile::exists(dat));
    EXPECT_FALSE(QFileInfo::exists(app + "/_cache"));
    EXPECT_TRUE(LogText().contains("更新完成"));
    EXPECT_TRUE(LogText().contains("删除文件: " + pkg + " 1"));
}

TEST_F(LauncherProcessTest, NothingPendingStartsTheHostInItsFolder)
{
    EXPECT_EQ(RunLauncher(), 0);
    ASSERT_TRUE(HostStarted());
    EXPECT_EQ(TestKit::ReadFile(app + "/host-started").trimmed(), app.toUtf8());
    EXPECT_TRUE(LogText().contains("没有热更新"));
}

TEST_F(LauncherProcessTest, SecondLauncherDoesNothing)
{
    {
        Platform::SingleInstance first("Launcher.VendrelClient");
        ASSERT_TRUE(first.TryLock());
        EXPECT_EQ(RunLauncher(), 0);
        EXPECT_FALSE(QDir(app + "/logs").exists());
    }
    // A host the second launcher started would have written its line before
    // the one a later launcher starts.
    EXPECT_EQ(RunLauncher(), 0);
    ASSERT_TRUE(HostStarted());
    EXPECT_EQ(TestKit::ReadFile(app + "/host-started").count('\n'), 1);
}

} // namespace
