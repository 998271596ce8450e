// The job pool's wake-ups: a queued job wakes one idle worker, and no sleep
// of a long job. A thread's wake-ups are read from the kernel's count of its
// voluntary context switches (one each time it blocks again).
#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/syscall.h>

#include <atomic>
#include <chrono>
#include <map>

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

bool allAsleep(const std::map<long, long>& workers)
{
    for (const auto& [tid, switches] : workers) {
        if (switches < 0)
            return false;
    }
    return !workers.empty();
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
        before = poolWorkers();
        // All 30 started, and each waiting.
        return sleeper != 0 && before.size() == 30 && allAsleep(before);
    }));

    std::atomic<long> runner{0};
    pool->run([&runner] { runner = syscall(SYS_gettid); });
    std::map<long, long> after;
    ASSERT_TRUE(TestKit::WaitFor([&] {
        after = poolWorkers();
        return runner != 0 && allAsleep(after) && after.at(runner) > before.at(runner);
    }));

    int woken = 0;
    for (const auto& [tid, switches] : after)
        woken += switches != before.at(tid) ? 1 : 0;
    // The worker that ran it (a rare spurious wake-up of one more is allowed).
    EXPECT_GE(woken, 1);
    EXPECT_LE(woken, 2);
    EXPECT_EQ(after.at(sleeper), before.at(sleeper)) << "the long job's sleep was woken";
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
