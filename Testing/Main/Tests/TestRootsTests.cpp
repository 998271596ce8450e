// Every test process has its own TMPDIR and HOME under its private root, and
// the children it starts inherit them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include "Main/TestRoots.h"

namespace {

// Runs this test binary again, its test in reporting mode, and returns what
// that process reports as its TMPDIR and HOME.
QStringList RootsOfAnotherProcess()
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DOCK_REPORT_ROOTS", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TestRootsTest.EachProcessHasItsOwn"});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return {};
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split('\n'))
        if (line.startsWith("ROOTS "))
            return line.mid(6).split(' ');
    return {};
}

} // namespace

TEST(TestRootsTest, TemporaryAndHomeFoldersAreUnderThePrivateRoot)
{
    const QString root = TestKit::TestRoot();
    ASSERT_FALSE(root.isEmpty());
    const QString tmp = qEnvironmentVariable("TMPDIR");
    const QString home = qEnvironmentVariable("HOME");
    EXPECT_EQ(tmp, root + "/tmp");
    EXPECT_EQ(home, root + "/home");
    EXPECT_TRUE(QDir(tmp).exists());
    EXPECT_TRUE(QDir(home).exists());
    EXPECT_EQ(QDir::tempPath(), tmp);
    EXPECT_EQ(QDir::homePath(), home);
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::TempLocation).startsWith(root));
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::HomeLocation).startsWith(root));
    // The root itself lies outside its own temporary folder.
    EXPECT_FALSE(root.startsWith(tmp));
}

TEST(TestRootsTest, ChildrenInheritThem)
{
    QProcess shell;
    shell.start("/bin/sh", {"-c", "printf '%s %s' \"$TMPDIR\" \"$HOME\""});
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()),
              qEnvironmentVariable("TMPDIR") + " " + qEnvironmentVariable("HOME"));
}

TEST(TestRootsTest, EachProcessHasItsOwn)
{
    if (!qEnvironmentVariableIsEmpty("DOCK_REPORT_ROOTS")) {
        // The child's part: tell the parent where its roots are.
        printf("ROOTS %s %s\n", qPrintable(qEnvironmentVariable("TMPDIR")), qPrintable(qEnvironmentVariable("HOME")));
        return;
    }
    const QStringList first = RootsOfAnotherProcess();
    const QStringList second = RootsOfAnotherProcess();
    ASSERT_EQ(first.size(), 2);
    ASSERT_EQ(second.size(), 2);
    const QStringList mine = {qEnvironmentVariable("TMPDIR"), qEnvironmentVariable("HOME")};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(first[i], second[i]);
        EXPECT_NE(first[i], mine[i]);
        EXPECT_NE(second[i], mine[i]);
    }
}
