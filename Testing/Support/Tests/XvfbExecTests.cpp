/*
 * Starts xvfb-exec on a long sleep, notes the pids of its children while it lives, kills it, then
 * polls until those pids are gone.
 */
#include <gtest/gtest.h>

#include <QList>
#include <QProcess>

#include <chrono>

#include <signal.h>

#include "Support/Processes.h"
#include "Support/Wait.h"

using namespace std::chrono_literals;

// CTest's timeout SIGKILLs what it started, here xvfb-exec: the command and
// the X server under it end with it instead of running on.
TEST(XvfbExec, ItsCommandAndServerEndWhenItIsKilled)
{
    QProcess runner;
    // Ten minutes outlasts the 30 s waits below, so the sleep cannot end by itself and pass for
    // killed.
    runner.start(XVFB_EXEC, {"sleep", "600"});
    ASSERT_TRUE(runner.waitForStarted());
    const pid_t pid = pid_t(runner.processId());
    QList<pid_t> started;
    const bool up = TestKit::WaitFor(
        [&] {
            const QList<pid_t> command = TestKit::ChildrenNamed(pid, "sleep");
            const QList<pid_t> server = TestKit::ChildrenNamed(pid, "Xvfb");
            // Replaced on each poll, and kept for after the kill, when orphans no longer have this
            // parent to be found by.
            started = command + server;
            return !command.isEmpty() && !server.isEmpty();
        },
        30s);
    ASSERT_TRUE(up) << "no sleep and Xvfb under xvfb-exec";

    ::kill(pid, SIGKILL);
    runner.waitForFinished();
    const bool gone = TestKit::WaitFor(
        [&] {
            for (const pid_t child : started)
                if (!TestKit::ProcessGone(child))
                    return false;
            return true;
        },
        30s);
    // Runs after `gone` is settled, so this cleanup cannot turn a failure into a pass.
    TestKit::KillLeftovers(started);
    EXPECT_TRUE(gone) << "the command or the server outlived xvfb-exec";
}
