#include "Platform/Process.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

TEST(Process, StartDetachedRunsInTheWorkingDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto pid = Platform::Process::StartDetached("sh", {"-c", "pwd > out.tmp && mv out.tmp out.txt"}, dir.path());
    ASSERT_TRUE(pid) << pid.error().toStdString();
    EXPECT_GT(*pid, 0);

    QFile out(dir.path() + "/out.txt");
    QDeadlineTimer deadline(20000);
    while (!out.exists() && !deadline.hasExpired())
        QThread::msleep(10);  // paces the poll for the detached child's file
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(out.readAll()).trimmed(), QFileInfo(dir.path()).canonicalFilePath());
}

TEST(Process, RelativeProgramCountsFromTheWorkingDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile script(dir.path() + "/tool.sh");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$1\" > done.tmp && mv done.tmp done.txt\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);

    ASSERT_TRUE(Platform::Process::StartDetached("./tool.sh", {"argument with spaces"}, dir.path()));
    QFile out(dir.path() + "/done.txt");
    QDeadlineTimer deadline(20000);
    while (!out.exists() && !deadline.hasExpired())
        QThread::msleep(10);  // paces the poll for the detached child's file
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "argument with spaces\n");
}

TEST(Process, StartDetachedFailuresAreClear)
{
    QTemporaryDir dir;
    const struct {
        QString program;
        QString workingDir;
        QString expected;
    } cases[] = {
        {"/nonexistent/tool", "", "/nonexistent/tool"},
        {"no-such-program-anywhere", "", "no-such-program-anywhere"},
        {"", "", "未指定程序"},
        {dir.path(), "", "不是可执行文件"},
        {"sh", dir.path() + "/missing", "工作目录不存在"},
    };
    for (const auto& c : cases) {
        const auto pid = Platform::Process::StartDetached(c.program, {}, c.workingDir);
        ASSERT_FALSE(pid) << c.program.toStdString();
        EXPECT_TRUE(pid.error().contains(c.expected)) << pid.error().toStdString();
    }
}

TEST(Process, KillSelfEndsAtOnceWithoutExitHandlers)
{
    QTemporaryDir dir;
    const QString marker = dir.path() + "/exit-handler-ran";
    QProcess child;
    child.start(PLATFORM_TEST_HELPER, {"kill-self", marker});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(QFile::exists(marker));
}

} // namespace
