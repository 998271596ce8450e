// The job pool's wake-ups: a queued job wakes one idle worker, and no sleep
// of a long job. A thread's wake-ups are read from the kernel's count of its
// voluntary context switches (one each time it blocks again).
#include <gtest/gtest.h>

#include <linux/futex.h>
#include <unistd.h>
#include <sys/syscall.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>

#include <QDir>
#include <QFile>

#include "Common/ostrick_timing.h"
#include "Common/thread_pool.h"
#include "Support/Wait.h"

namespace {

using namespace std::chrono_literals;

QString taskFile(const QString& tid, const char* name)
{
    return QStringLiteral("/proc/self/task/%1/%2").arg(tid, QLatin1String(name));
}

QByteArray readTaskFile(const QString& tid, const char* name)
{
    QFile file(taskFile(tid, name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The pool's workers (named "ostrick-pool") by thread id: their voluntary
// context switches, or -1 for one that is not asleep now.
std::map<long, long> poolWorkers()
{
    std::map<long, long> workers;
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (readTaskFile(tid, "comm").trimmed() != "ostrick-pool")
            continue;
        // The state follows the command name in parentheses.
        const QByteArray stat = readTaskFile(tid, "stat");
        const int end = stat.lastIndexOf(')');
        const bool asleep = end > 0 && stat.mid(end + 2, 1) == "S";
        long switches = -1;
        for (const QByteArray& line : readTaskFile(tid, "status").split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                switches = line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
        workers[tid.toLong()] = asleep ? switches : -1;
    }
    return workers;
}

// How worker `tid` sleeps: on a condition without a time limit (waiting for a
// job), on one with a limit (a pause, or a long job's sleep), or neither
// (running, starting, or on a lock).
enum class Wait { None, ForJob, Timed };

Wait waitOf(long tid)
{
    // "number arg1 ... arg6 sp pc": a condition wait is a futex bitset wait
    // (the operation's low bits), and its time limit is arg4.
    const QList<QByteArray> fields = readTaskFile(QString::number(tid), "syscall").trimmed().split(' ');
    if (fields.size() < 5 || fields[0] != QByteArray::number(SYS_futex))
        return Wait::None;
    bool ok = false;
    const long operation = fields[2].toLong(&ok, 0);
    if (!ok || (operation & FUTEX_CMD_MASK) != FUTEX_WAIT_BITSET)
        return Wait::None;
    return fields[4] == "0x0" ? Wait::ForJob : Wait::Timed;
}

// The pool's 30 workers with their switch counts, once every one but
// `sleeper` waits for a job and `sleeper` (if any) sleeps with a limit, and
// none switched while that was read.
std::optional<std::map<long, long>> settled(long sleeper = 0)
{
    const std::map<long, long> workers = poolWorkers();
    if (workers.size() != 30)
        return std::nullopt;
    for (const auto& [tid, switches] : workers) {
        if (waitOf(tid) != (tid == sleeper ? Wait::Timed : Wait::ForJob))
            return std::nullopt;
    }
    if (poolWorkers() != workers)
        return std::nullopt;
    return workers;
}

TEST(ThreadPoolTest, AJobWakesOneIdleWorkerAndNoLongJobsSleep)
{
    OstrickTiming timing = OstrickTiming::Get();
    // No pause: an idle worker waits for work at once.
    timing.poolPause = 0ms;
    OstrickTiming::Set(timing);
    ThreadPool::Pool* pool = ThreadPool::Pool::instance();

    // A long job asleep until the pool stops, as the script check is.
    std::atomic<long> sleeper{0};
    pool->run([&sleeper, pool] {
        sleeper = syscall(SYS_gettid);
        pool->waitForStop(3600s);
    });
    std::map<long, long> before;
    ASSERT_TRUE(TestKit::WaitFor([&] {
        // All 30 started, and each waiting.
        const auto workers = sleeper != 0 ? settled(sleeper) : std::nullopt;
        if (workers)
            before = *workers;
        return workers.has_value();
    }));

    std::atomic<long> runner{0};
    pool->run([&runner] { runner = syscall(SYS_gettid); });
    std::map<long, long> after;
    ASSERT_TRUE(TestKit::WaitFor([&] {
        const auto workers = runner != 0 ? settled(sleeper) : std::nullopt;
        if (workers)
            after = *workers;
        return workers && after.at(runner) > before.at(runner);
    }));

    int woken = 0;
    for (const auto& [tid, switches] : after)
        woken += switches != before.at(tid) ? 1 : 0;
    // The worker that ran it (a rare spurious wake-up of one more is allowed).
    EXPECT_GE(woken, 1);
    EXPECT_LE(woken, 2);
    EXPECT_EQ(after.at(sleeper), before.at(sleeper)) << "the long job's sleep was woken";
}

// A worker that finished a job waits for the next without a timer: its pause
// runs out while it sleeps, so an idle pool wakes for jobs only. A job that
// comes to it within its pause still waits for the pause's end.
TEST(ThreadPoolTest, AWorkerSleepsThroughItsPauseWithoutATimer)
{
    OstrickTiming timing = OstrickTiming::Get();
    timing.poolPause = 0ms;
    OstrickTiming::Set(timing);
    ThreadPool::Pool* pool = ThreadPool::Pool::instance();
    // All 30 started without a pause, and each waiting.
    ASSERT_TRUE(TestKit::WaitFor([] { return settled().has_value(); }));

    // Its worker pauses an hour after it.
    std::atomic<long> paused{0};
    pool->run([&paused, timing]() mutable {
        timing.poolPause = 1h;
        OstrickTiming::Set(timing);
        paused = syscall(SYS_gettid);
    });
    ASSERT_TRUE(TestKit::WaitFor([&] { return paused != 0 && waitOf(paused) == Wait::ForJob; }))
        << "the paused worker does not wait for a job without a timer";

    // Every other worker busy until the pool stops; the next job comes to the
    // paused one, which waits out its pause first.
    std::atomic<int> busy{0};
    for (int i = 0; i < 29; ++i) {
        pool->run([&busy, pool] {
            ++busy;
            pool->waitForStop(1h);
        });
    }
    ASSERT_TRUE(TestKit::WaitFor([&] { return busy == 29; }));
    std::atomic<bool> ran{false};
    pool->run([&ran] { ran = true; });
    EXPECT_TRUE(TestKit::WaitFor([&] { return waitOf(paused) == Wait::Timed; }))
        << "the job did not come to the paused worker";
    EXPECT_FALSE(ran) << "a job ran within its worker's pause";
    pool->stop();
    EXPECT_FALSE(ran);
}

// The first worker starts the others; a stop that comes while it does leaves
// no worker behind: each started one is joined, and none starts after.
TEST(ThreadPoolTest, StoppedWhileItsWorkersStartNoneRunsOn)
{
    ThreadPool::Pool* pool = ThreadPool::Pool::instance();
    pool->stop();
    // A joined worker leaves the thread list a moment after the join (it
    // still unwinds its thread); one that runs on stays in it.
    EXPECT_TRUE(TestKit::WaitFor([] { return poolWorkers().empty(); }))
        << poolWorkers().size() << " workers still run";
}

} // namespace
