/*
 * Runs real shell commands through SubProcess::Exec and checks what comes back: output line by
 * line, the exit result, and the end of the processes started. Exec blocks its caller, so the
 * tests that must act during a call put it on a worker thread and learn the process ids from lines
 * the shell prints. Those ids are then polled until the processes are gone, since a killed process
 * disappears a little after the signal. Three ways to end are covered: a cancelled context, a
 * program that exits before its helper, and a host killed outright.
 */
#include "Utils/SubProcess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "Support/Processes.h"
#include "Support/Wait.h"

#include <csignal>
#include <mutex>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Running, not merely a zombie waiting for its reaper.
bool Alive(pid_t pid)
{
    // No such file means the process is gone.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself hold spaces or ')', so the last ')'
    // counts. In "1234 (sh) S 1" it is at index 8 and the state letter at index 10.
    const int close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z';
}

void ShortTiming()
{
    // Read, change, write back: the fields not named here keep their values. The setting is shared
    // and stays for the tests that follow.
    SubProcess::Timing timing = SubProcess::Timing::Get();
    timing.poll = 10ms;
    timing.killGrace = 200ms;
    SubProcess::Timing::Set(timing);
}

} // namespace

TEST(UtilsSubProcess, StreamsOutputLinesAndReportsTheExit)
{
    QStringList lines;
    // Both output streams arrive in one sequence, and a last line without a newline is delivered
    // too.
    auto ok =
        SubProcess::Exec(Sync::Context::New(), "/bin/sh", {"-c", "echo 第一行; echo err >&2; printf 'no newline'"},
                         [&](const QString& line) { lines << line; });
    ASSERT_TRUE(ok) << ok.error().toStdString();
    EXPECT_EQ(lines, QStringList({"第一行", "err", "no newline"}));

    // No context and no line callback are both accepted, and a bare program name is looked up in
    // the PATH.
    auto failed = SubProcess::Exec(nullptr, "sh", {"-c", "exit 3"}, nullptr);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().contains("3"));

    auto missing = SubProcess::Exec(nullptr, "/nonexistent/tool", {}, nullptr);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains("/nonexistent/tool"));

    // Arguments reach the program unchanged, never through a shell.
    lines.clear();
    // A shell would run $(id) and split the command at ";". Here echo gets four arguments and
    // joins them with single spaces.
    ASSERT_TRUE(SubProcess::Exec(nullptr, "/bin/echo", {"a b", "$(id)", ";", "&"},
                                 [&](const QString& line) { lines << line; }));
    EXPECT_EQ(lines, QStringList({"a b $(id) ; &"}));
}

TEST(UtilsSubProcess, CancelEndsTheWholeProcessTreeAndTheCall)
{
    ShortTiming();
    auto context = Sync::Context::New();
    // The callback runs during Exec on the worker while this thread polls the list. `result` needs
    // no lock, as it is read after the join.
    std::mutex mutex;
    QStringList pids;
    std::expected<void, QString> result;
    const auto start = std::chrono::steady_clock::now();
    // A worker thread with no event loop, as the callers run it.
    std::thread worker([&] {
        // An ignored signal stays ignored in child processes, so the whole tree shrugs off SIGTERM
        // and has to be killed harder. The two lines are the ids of the first sleep and of the
        // inner shell; `wait` keeps the outer shell running.
        result = SubProcess::Exec(context, "/bin/sh",
                                  {"-c", "trap '' TERM; sleep 60 & echo $!; sh -c 'sleep 60' & echo $!; wait"},
                                  [&](const QString& line) {
                                      std::lock_guard lock(mutex);
                                      pids << line;
                                  });
    });
    TestKit::WaitFor([&] {
        std::lock_guard lock(mutex);
        return pids.size() >= 2;
    });
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(pids.size(), 2);
    }
    context->Cancel();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s); // well short of the children's 60 s
    ASSERT_FALSE(result);
    for (const QString& pid : pids)
        EXPECT_TRUE(TestKit::WaitFor([&] { return !Alive(pid.toInt()); }))
            << "process " << pid.toStdString() << " survived the cancel";

    // A context cancelled beforehand starts nothing.
    bool called = false;
    EXPECT_FALSE(SubProcess::Exec(context, "/bin/echo", {"x"}, [&](const QString&) { called = true; }));
    EXPECT_FALSE(called);
}

TEST(UtilsSubProcess, EndsWhenTheProgramEndsEvenIfAHelperKeepsTheOutputOpen)
{
    ShortTiming();
    const auto start = std::chrono::steady_clock::now();
    QStringList lines;
    // The background sleep inherits the output, so end-of-file would come after 30 s. Exec has to
    // go by the shell's exit instead.
    auto result =
        SubProcess::Exec(nullptr, "/bin/sh", {"-c", "sleep 30 & echo $!"}, [&](const QString& line) { lines << line; });
    EXPECT_TRUE(result);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s); // well short of the children's 60 s
    ASSERT_EQ(lines.size(), 1);
    // The call does not wait for the helper; the helper goes with the call.
    EXPECT_TRUE(TestKit::WaitFor([&] { return TestKit::ProcessGone(lines.first().toInt()); }));
    // After the check, so this cannot be what ended the helper.
    TestKit::KillLeftovers({lines.first().toInt()});
}

// The host ends outright (SIGKILL) while a worker thread waits in Exec: the
// program and what it started end with the host.
TEST(UtilsSubProcess, TheProgramAndItsHelpersEndWithAKilledHost)
{
    int pids[2] = {-1, -1};
    ASSERT_EQ(::pipe(pids), 0);
    // The child plays the host. The pipe was made before the fork so that it can send the process
    // ids back.
    const pid_t host = ::fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        ::close(pids[0]);
        // Started after the fork, because a fork carries over just the calling thread.
        std::thread worker([&] {
            (void)SubProcess::Exec(nullptr, "/bin/sh", {"-c", "sleep 600 & echo $!; echo $$; wait"},
                                   [&](const QString& line) {
                                       const QByteArray text = line.toLatin1() + '\n';
                                       [[maybe_unused]] auto n = ::write(pids[1], text.constData(), text.size());
                                   });
        });
        // Not expected to return, as the shell waits 600 s. If it does, _exit skips the exit
        // handlers inherited from the test program.
        worker.join();
        ::_exit(0);
    }
    ::close(pids[1]);
    QByteArray text;
    // One read may bring half a line or both lines, so newlines are counted. The parent closed its
    // write end, so a child that dies early ends the loop with 0.
    while (text.count('\n') < 2) {
        char buffer[64];
        const ssize_t n = ::read(pids[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<int>(n));
    }
    ::close(pids[0]);
    const QList<QByteArray> words = text.trimmed().split('\n');
    ASSERT_EQ(words.size(), 2) << text.toStdString();
    // First the sleep ($!), then the shell itself ($$).
    const QList<pid_t> started{static_cast<pid_t>(words[0].toInt()), static_cast<pid_t>(words[1].toInt())};

    // SIGKILL can't be caught, so no cleanup code in the host gets to run.
    ASSERT_EQ(::kill(host, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(host, &status, 0), host);
    EXPECT_TRUE(TestKit::WaitFor([&] { return TestKit::ProcessGone(started[0]) && TestKit::ProcessGone(started[1]); }))
        << "the program or its helper outlived the host";
    TestKit::KillLeftovers(started);
}
