// The job pool's wake-ups: a queued job wakes one idle worker, and no sleep
// of a long job. A thread's wake-ups are read from the kernel's count of its
// voluntary context switches (one each time it blocks again).
#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/syscall.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>

#include <QMap>
#include <QString>

#include "Common/ostrick_timing.h"
#include "Common/thread_pool.h"
#include "Support/ApplicationEnd.h"
#include "Support/ThreadState.h"
#include "Support/Wait.h"

namespace {

using namespace std::chrono_literals;

// The pool's workers (named "ostrick-pool") by thread id: their voluntary
// context switches, or -1 for one that is not asleep now.
std::map<long, long> poolWorkers()
{
    std::map<long, long> workers;
    const QMap<int, QString> threads = TestKit::Threads();
    for (auto it = threads.begin(); it != threads.end(); ++it) {
        if (it.value() != "ostrick-pool")
            continue;
        const TestKit::ThreadState thread = TestKit::ThreadOf(it.key());
        workers[it.key()] = thread.state == 'S' ? thread.sleeps : -1;
    }
    return workers;
}

// A worker waiting for a job sleeps on a condition without a time limit; one
// in a pause or a long job's sleep, on a condition with one.
using TestKit::FutexWait;

// The pool's 30 workers with their switch counts, once every one but
// `sleeper` waits for a job and `sleeper` (if any) sleeps with a limit, and
// none switched while that was read.
std::optional<std::map<long, long>> settled(long sleeper = 0)
{
    const std::map<long, long> workers = poolWorkers();
    if (workers.size() != 30)
        return std::nullopt;
    for (const auto& [tid, switches] : workers) {
        if (TestKit::FutexWaitOf(tid) != (tid == sleeper ? FutexWait::TimedCondition : FutexWait::Condition))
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
    ASSERT_TRUE(TestKit::WaitFor([&] { return paused != 0 && TestKit::FutexWaitOf(paused) == FutexWait::Condition; }))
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
    EXPECT_TRUE(TestKit::WaitFor([&] { return TestKit::FutexWaitOf(paused) == FutexWait::TimedCondition; }))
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
    EXPECT_TRUE(TestKit::WaitFor([] { return poolWorkers().empty(); })) << poolWorkers().size() << " workers still run";
}

} // namespace
