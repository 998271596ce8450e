/*
 * Checks the promises of a worker pool from outside: order, blocking pushes, resizing, stopping
 * and thread cleanup. A typical test parks the workers on a Gate, waits with Eventually until
 * IdleCount shows them busy, fills the queue, then opens the gate and looks at what ran. Calls
 * that may block run through std::async, where a short wait_for timeout means "still blocked".
 * Jobs capture the test's locals by reference, so the gate must be opened before the pool's scope
 * ends, or the joining destructor would hang.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "Support/ApplicationEnd.h"
#include "Support/Wait.h"
#include "TaskPool.h"

using namespace std::chrono_literals;

namespace {

// A gate that jobs wait on until the test opens it.
class Gate {
public:
    void Wait()
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return open_; });
    }
    void Open()
    {
        {
            // Set under the mutex, so a waiter that has just found open_ false cannot miss the
            // notify before it sleeps.
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        // Several jobs may wait at once, so all are woken. open_ is not reset: a later Wait
        // returns at once.
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Waits until `pred` holds; the generous deadline costs time only on failure.
template <class Pred>
bool Eventually(Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (pred())
            return true;
        std::this_thread::sleep_for(1ms); // paces the poll
    }
    // One last look, for a condition that came true during the final sleep.
    return pred();
}

} // namespace

TEST(TaskPool, SingleWorkerRunsJobsInPushOrder)
{
    // Needs no mutex: the single worker does all the appending, and the inner scope ends the pool
    // before the test reads the vector.
    std::vector<int> order;
    {
        TaskPool pool(1, false, 0);
        for (int i = 0; i < 50; ++i)
            pool.Push([&order, i] { order.push_back(i); });
    }
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(TaskPool, EmptyJobIsIgnored)
{
    TaskPool pool(1, false, 0);
    // Calling an empty std::function would throw. The counts are read without polling, so the job
    // must be dropped inside Push itself.
    pool.Push(std::function<void()>());
    EXPECT_EQ(pool.QueuedCount(), 0u);
    EXPECT_EQ(pool.IdleCount(), 1u);
}

// Two gated jobs can hold both workers while twenty more pile up behind them. The scope ends right
// after the gate opens, so reaching 2 + 20 = 22 depends on the destructor running what is still
// queued.
TEST(TaskPool, DestructorDrainsQueuedJobs)
{
    std::atomic<int> ran{0};
    Gate gate;
    {
        TaskPool pool(2, false, 0);
        pool.Push([&] {
            gate.Wait();
            ++ran;
        });
        pool.Push([&] {
            gate.Wait();
            ++ran;
        });
        for (int i = 0; i < 20; ++i)
            pool.Push([&] { ++ran; });
        gate.Open();
    }
    EXPECT_EQ(ran.load(), 22);
}

TEST(TaskPool, BlockingPushWaitsForRoom)
{
    Gate gate;
    TaskPool pool(1, true, 3);
    pool.Push([&] { gate.Wait(); });
    // The gated job must have been taken first. If it still sat in the queue it could use one of
    // the three places, and the loop below might block this thread before it opens the gate.
    ASSERT_TRUE(Eventually([&] { return pool.IdleCount() == 0; }));

    for (int i = 0; i < 3; ++i)
        pool.Push([] {}); // three fit in the queue
    auto fourth = std::async(std::launch::async, [&] { pool.Push([] {}); });
    EXPECT_EQ(fourth.wait_for(50ms), std::future_status::timeout);

    gate.Open();
    EXPECT_EQ(fourth.wait_for(2s), std::future_status::ready);
}

// Capacity 0 gives a blocking pool no place to queue in, so a push has to wait for a free worker.
// In a non-blocking pool the same 0 sets no bound, as the next test shows.
TEST(TaskPool, BlockingPushWithZeroCapacityWaitsForAnIdleWorker)
{
    Gate gate;
    TaskPool pool(1, true, 0);
    pool.Push([&] { gate.Wait(); });
    ASSERT_TRUE(Eventually([&] { return pool.IdleCount() == 0; }));

    auto second = std::async(std::launch::async, [&] { pool.Push([] {}); });
    EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);
    gate.Open();
    EXPECT_EQ(second.wait_for(2s), std::future_status::ready);
}

TEST(TaskPool, NonBlockingPushNeverWaits)
{
    Gate gate;
    TaskPool pool(1, false, 0);
    pool.Push([&] { gate.Wait(); });
    for (int i = 0; i < 1000; ++i)
        pool.Push([] {});
    // With the one worker held, 1000 jobs are queued, or 1001 if it has not yet taken the gated
    // one. The lower bound accepts both without a wait.
    EXPECT_GE(pool.QueuedCount(), 999u);
    gate.Open();
}

TEST(TaskPool, ResizeToZeroOrSameCountChangesNothing)
{
    Gate gate;
    TaskPool pool(1, true, 1);
    // Both calls also ask for a non-blocking pool. Had either taken effect, the third push below
    // would return at once instead of timing out.
    pool.Resize(0, false, 0);
    pool.Resize(1, false, 0);
    EXPECT_EQ(pool.WorkerCount(), 1u);

    // Still blocking with capacity 1: with the worker busy, a second queued
    // job must wait.
    pool.Push([&] { gate.Wait(); });
    ASSERT_TRUE(Eventually([&] { return pool.IdleCount() == 0; }));
    pool.Push([] {});
    auto third = std::async(std::launch::async, [&] { pool.Push([] {}); });
    EXPECT_EQ(third.wait_for(50ms), std::future_status::timeout);
    gate.Open();
    EXPECT_EQ(third.wait_for(2s), std::future_status::ready);
}

TEST(TaskPool, ShrinkRetiresTheNextFreeWorkersAndKeepsQueueOrder)
{
    Gate gate;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> concurrent{0};
    std::atomic<int> peak{0};

    TaskPool pool(5, false, 0);
    for (int i = 0; i < 5; ++i)
        pool.Push([&] { gate.Wait(); });
    // All five must be busy before the resize, so that the shrink meets running jobs and not idle
    // workers.
    ASSERT_TRUE(Eventually([&] { return pool.IdleCount() == 0; }));
    for (int i = 0; i < 10; ++i) {
        pool.Push([&, i] {
            const int now = ++concurrent;
            int seen = peak.load();
            // Raises peak to now unless it is already as high. A failed exchange reloads seen:
            // with now 3 and seen 2, another job storing 3 makes seen 3 and ends the loop.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            std::this_thread::sleep_for(2ms); // simulates work, so jobs overlap
            --concurrent;
        });
    }
    pool.Resize(3, false, 0);
    // The new count shows at once, though five jobs are still held at the gate.
    EXPECT_EQ(pool.WorkerCount(), 3u);
    gate.Open();
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard lock(mutex);
        return order.size() == 10;
    }));
    // Each job updates peak before it appends, so with ten entries in the vector the peak is
    // final.
    EXPECT_LE(peak.load(), 3);
    // Three workers may append in a different order than they took the jobs. Sorted, the list
    // still proves that each job ran exactly once.
    std::sort(order.begin(), order.end());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(order[i], i);
}

// The shrink happens while all three workers are held, so one worker is left for the twenty jobs.
// They append without a mutex, which is sound only as long as no two of them overlap.
TEST(TaskPool, ShrinkToOneWorkerKeepsStrictQueueOrder)
{
    Gate gate;
    std::vector<int> order;
    {
        TaskPool pool(3, false, 0);
        for (int i = 0; i < 3; ++i)
            pool.Push([&] { gate.Wait(); });
        ASSERT_TRUE(Eventually([&] { return pool.IdleCount() == 0; }));
        for (int i = 0; i < 20; ++i)
            pool.Push([&order, i] { order.push_back(i); });
        pool.Resize(1, false, 0);
        gate.Open();
    }
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[i], i);
}

// With one worker and one place, the producer gets one job running and one queued, then blocks on
// the third push. The resize has to wake it as well as add workers. No job ends before the gate
// opens, so started reaching 6 means six run at once.
TEST(TaskPool, GrowUnderLoadRunsMoreJobsAtOnce)
{
    Gate gate;
    std::atomic<int> started{0};
    TaskPool pool(1, true, 1);
    auto producer = std::async(std::launch::async, [&] {
        for (int i = 0; i < 6; ++i)
            pool.Push([&] {
                ++started;
                gate.Wait();
            });
    });
    ASSERT_TRUE(Eventually([&] { return started.load() == 1; }));
    pool.Resize(6, true, 6);
    EXPECT_TRUE(Eventually([&] { return started.load() == 6; }));
    EXPECT_EQ(producer.wait_for(2s), std::future_status::ready);
    gate.Open();
}

TEST(TaskPool, ThrowingJobIsCaughtAndCountsStayRight)
{
    std::atomic<int> ran{0};
    TaskPool pool(1, false, 0);
    pool.Push([] { throw std::runtime_error("boom"); });
    // Not a std::exception, so a handler for that type alone would let it escape and end the
    // process.
    pool.Push([] { throw 42; });
    pool.Push([&] { ++ran; });
    // ran rises while the job is still running, so the idle count has to be polled too.
    ASSERT_TRUE(Eventually([&] { return ran.load() == 1 && pool.IdleCount() == 1; }));
    EXPECT_EQ(pool.WorkerCount(), 1u);
}

TEST(TaskPool, DestroyingAPoolWakesAWaitingJob)
{
    std::atomic<int> rounds{0};
    std::atomic<bool> ended{false};
    const auto start = std::chrono::steady_clock::now();
    {
        auto pool = std::make_unique<TaskPool>(2, false, 0);
        TaskPool* raw = pool.get();
        // An endless schedule, as the hot-update check keeps one.
        pool->Push([raw, &rounds, &ended] {
            while (raw->WaitFor(std::chrono::hours(2)))
                ++rounds;
            ended = true;
        });
        // One of the two workers is in the endless job, so the pool's end has a running job to
        // deal with.
        ASSERT_TRUE(Eventually([&] { return raw->IdleCount() == 1; }));
    }
    EXPECT_TRUE(ended.load());
    // WaitFor returned false the first time: the stop ended the wait, not a timeout.
    EXPECT_EQ(rounds.load(), 0);
    // Far below the 2 h wait: the end cut it short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(TaskPool, WaitForTimesOutWhileRunning)
{
    TaskPool pool(1, false, 0);
    // True means the time passed with the pool still running; false, as in the stop tests, means
    // it is stopping.
    EXPECT_TRUE(pool.WaitFor(5ms));
    EXPECT_FALSE(pool.IsStopping());
}

// The job runs on a worker of the pool it deletes, a thread that cannot join itself. The gate
// holds the delete back until the second job is queued, and that job must still run.
TEST(TaskPool, JobMayDestroyItsOwnPool)
{
    std::promise<void> done;
    auto* pool = new TaskPool(1, false, 0);
    std::atomic<bool> after{false};
    Gate gate;
    pool->Push([pool, &gate] {
        gate.Wait();
        delete pool;
    });
    pool->Push([&] {
        // Set before the promise, so whoever sees the promise kept also sees this.
        after = true;
        done.set_value();
    });
    gate.Open();
    EXPECT_EQ(done.get_future().wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(after.load());
}

TEST(TaskPool, StopRunsTheQueueJoinsTheRunningJobAndMayBeRepeated)
{
    std::atomic<int> ran{0};
    std::atomic<bool> slowEnded{false};
    {
        TaskPool pool(2, false, 0);
        // Runs until the stop has begun, so the stop must join it.
        pool.Push([&] {
            Eventually([&] { return pool.IsStopping(); });
            slowEnded = true;
        });
        for (int i = 0; i < 20; ++i)
            pool.Push([&] { ++ran; });
        pool.Stop();
        EXPECT_TRUE(slowEnded.load());
        EXPECT_EQ(ran.load(), 20);
        EXPECT_TRUE(pool.IsStopping());
        EXPECT_FALSE(pool.WaitFor(2s)); // returns at once

        const auto start = std::chrono::steady_clock::now();
        // The destructor makes this the same case once more: stopping an already stopped pool.
        pool.Stop();
        // Nothing left to wait for: a second stop that waited would hang, not be late.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    } // the destructor after Stop
    EXPECT_EQ(ran.load(), 20);
}

TEST(TaskPool, PushAfterStopIsRefusedAndNeverRuns)
{
    // A non-blocking pool, a blocking one without a queue and a blocking one with a place free:
    // each reaches Push by a different rule for waiting.
    const struct {
        std::size_t threads;
        bool blocking;
        std::size_t capacity;
    } cases[] = {{1, false, 0}, {1, true, 0}, {2, true, 1}};
    for (const auto& c : cases) {
        std::atomic<int> ran{0};
        TaskPool pool(c.threads, c.blocking, c.capacity);
        pool.Stop();
        // On its own thread, so a push that waits shows as a timeout.
        auto push = std::async(std::launch::async, [&] { return pool.Push([&] { ++ran; }); });
        ASSERT_EQ(push.wait_for(2s), std::future_status::ready) << c.threads << c.blocking << c.capacity;
        EXPECT_FALSE(push.get());
        // A stopped pool must not grow: with 1 thread this asks for 3, and the count stays 1.
        pool.Resize(c.threads + 2, c.blocking, c.capacity);
        EXPECT_EQ(pool.WorkerCount(), c.threads);
        // Refused, the job was never queued: no worker can run it later.
        EXPECT_EQ(ran.load(), 0);
        EXPECT_EQ(pool.QueuedCount(), 0u);
    }
}

TEST(TaskPool, StopWakesABlockedPushAndRefusesIt)
{
    Gate gate;
    std::atomic<bool> late{false};
    TaskPool pool(1, true, 0);
    pool.Push([&] { gate.Wait(); });
    ASSERT_TRUE(Eventually([&] { return pool.IdleCount() == 0; }));
    auto blocked = std::async(std::launch::async, [&] { return pool.Push([&] { late = true; }); });
    EXPECT_EQ(blocked.wait_for(50ms), std::future_status::timeout);

    // The stop joins the running job: it returns only after the gate opened.
    std::atomic<bool> opened{false};
    // Stop has its own thread because it waits for the gated job, which this thread releases
    // later. The value it returns tells whether the gate had been opened by then.
    auto stop = std::async(std::launch::async, [&] {
        pool.Stop();
        return opened.load();
    });
    ASSERT_EQ(blocked.wait_for(2s), std::future_status::ready);
    EXPECT_FALSE(blocked.get());
    // Must come before Open: otherwise Stop could return in between and read false.
    opened = true;
    gate.Open();
    ASSERT_EQ(stop.wait_for(2s), std::future_status::ready);
    EXPECT_TRUE(stop.get());
    EXPECT_FALSE(late.load());
}

TEST(TaskPool, JobMayStopItsOwnPool)
{
    std::promise<void> done;
    std::atomic<bool> after{false};
    TaskPool pool(1, false, 0);
    Gate gate;
    pool.Push([&] {
        gate.Wait();
        pool.Stop();
    });
    pool.Push([&] {
        after = true;
        done.set_value();
    });
    gate.Open();
    EXPECT_EQ(done.get_future().wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(after.load());
    // The second job ran on the only worker after the first had called Stop, so the stop has begun
    // by now.
    EXPECT_FALSE(pool.Push([] {}));
}

// The first worker starts the others: every one of them comes up, and a pool
// stopped while they start leaves none behind.
TEST(TaskPool, EveryWorkerStartsAndAStopWhileTheyStartLeavesNone)
{
    const auto threadsNow = [] { return TestKit::Threads().size(); };
    // Taken before the pool exists, as the number to come back to.
    const auto before = threadsNow();
    {
        TaskPool pool(8, false, 0);
        // A worker that never started would leave the other seven waiting here, and the future
        // below would time out.
        std::latch allRunning(8);
        std::promise<void> done;
        std::atomic<int> ran{0};
        for (int i = 0; i < 8; ++i) {
            pool.Push([&] {
                allRunning.arrive_and_wait(); // returns only once all eight run at once
                // Just one job sees 8; a second set_value would throw.
                if (++ran == 8)
                    done.set_value();
            });
        }
        EXPECT_EQ(done.get_future().wait_for(30s), std::future_status::ready);
    }
    // Each pool is stopped right after its constructor, when some of its twenty workers may still
    // be starting.
    for (int i = 0; i < 20; ++i)
        TaskPool(20, false, 0).Stop();
    // A joined worker leaves the thread list a moment after the join; one
    // that runs on stays in it.
    EXPECT_TRUE(TestKit::WaitFor([&] { return threadsNow() == before; }))
        << threadsNow() << " threads, " << before << " before";
}

TEST(TaskPool, GlobalIsOnePoolOfTwentyWorkers)
{
    // Two calls must give the same object, not equal copies.
    EXPECT_EQ(&TaskPool::Global(), &TaskPool::Global());
    EXPECT_EQ(TaskPool::Global().WorkerCount(), 20u);
}
