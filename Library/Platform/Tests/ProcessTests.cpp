/*
 * Starts real programs and judges them by what they leave behind: files they write, their exit
 * status and whether they still run. Detached programs give the test nothing but a pid, so they
 * are followed through files in a temporary folder. PLATFORM_TEST_HELPER plays the process that
 * gets killed, which the test process could not do itself and still report a result.
 */
#include "Platform/Process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "Support/Processes.h"
#include "Support/Wait.h"

#include <csignal>
#include <sys/wait.h>

namespace {

TEST(Process, StartDetachedRunsInTheWorkingDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The rename puts out.txt in place only when it is complete, so waiting for it to exist is
    // enough before reading it.
    const auto pid = Platform::Process::StartDetached("sh", {"-c", "pwd > out.tmp && mv out.tmp out.txt"}, dir.path());
    ASSERT_TRUE(pid) << pid.error().toStdString();
    EXPECT_GT(*pid, 0);

    QFile out(dir.path() + "/out.txt");
    ASSERT_TRUE(TestKit::WaitFor([&] { return out.exists(); }));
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

    // The script lies in the temporary folder, so this start works only if ./ counts from there.
    // The argument has to arrive as a single $1 despite its spaces.
    ASSERT_TRUE(Platform::Process::StartDetached("./tool.sh", {"argument with spaces"}, dir.path()));
    QFile out(dir.path() + "/done.txt");
    ASSERT_TRUE(TestKit::WaitFor([&] { return out.exists(); }));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "argument with spaces\n");
}

TEST(Process, StartDetachedFailuresAreClear)
{
    QTemporaryDir dir;
    // A failed start must be known when the call returns, with an error that names the program or
    // the reason. The folder case shows that a path which exists is not enough.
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
    // Qt reports an end by signal as a crash exit. An ordinary exit would show as NormalExit and
    // give exit handlers their turn.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(QFile::exists(marker));
}

} // namespace

// The host is killed outright: the program it owned ends with it, and so does
// what that program started, although the thread that started it had ended
// long before; the program opened for the user runs on.
TEST(OwnedProcess, EndsWithTheHostKilledWhileOpenedProgramsRunOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess host;
    host.start(PLATFORM_TEST_HELPER, {"host-children", dir.path()});
    ASSERT_TRUE(host.waitForStarted(30000));
    // The wait also stops when the helper has died, so the next check fails at once and not after
    // the full timeout.
    ASSERT_TRUE(TestKit::WaitFor([&] { return host.canReadLine() || host.state() == QProcess::NotRunning; }));
    ASSERT_EQ(host.readLine().trimmed(), "ready");
    const auto pidOf = [&](const char* name) { return TestKit::PidInFile(dir.filePath(name)); };
    // A pid of 0 counts as not there yet; nothing can be judged before all three are known.
    ASSERT_TRUE(TestKit::WaitFor([&] { return pidOf("child") && pidOf("grandchild") && pidOf("opened"); }));
    const QList<pid_t> owned{pidOf("child"), pidOf("grandchild")};
    const pid_t opened = pidOf("opened");

    for (const pid_t pid : owned)
        EXPECT_FALSE(TestKit::ProcessGone(pid)) << "the starting thread's end took it: " << pid;
    // The owned program and its child share a process group apart from the host's, so the two can
    // be signalled together without reaching the host.
    const pid_t group = TestKit::ProcessGroup(owned[0]);
    EXPECT_NE(group, TestKit::ProcessGroup(static_cast<pid_t>(host.processId())));
    EXPECT_EQ(TestKit::ProcessGroup(owned[1]), group);

    ASSERT_EQ(::kill(static_cast<pid_t>(host.processId()), SIGKILL), 0);
    ASSERT_TRUE(host.waitForFinished(30000));
    // A group's id is the pid of its leader, which need not be the owned program, so the leader's
    // end is awaited as well.
    EXPECT_TRUE(TestKit::WaitFor([&] {
        return TestKit::ProcessGone(owned[0]) && TestKit::ProcessGone(owned[1]) && TestKit::ProcessGone(group);
    })) << "an owned program outlived the host";
    EXPECT_FALSE(TestKit::ProcessGone(opened)) << "the program opened for the user ended with the host";
    // The opened program is meant to outlive the host, so it has to be ended here. The checks just
    // above are EXPECTs, so this line is still reached when they fail.
    TestKit::KillLeftovers(owned + QList<pid_t>{opened});
}
