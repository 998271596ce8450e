// The serial transfer queues over the module's pool, with the pauses
// shortened: duplicates, cancel of the head and of a waiting task, contains,
// serial order, two queues at once, a throwing task, stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Common/ostrick_timing.h"
#include "Common/task_queue.h"
#include "Common/thread_pool.h"
#include "Main/LogCapture.h"
#include "Support/Wait.h"

namespace {

using namespace std::chrono_literals;

// A task that runs until released, recording what it saw (a cancel is
// only counted, so the test decides when exec() returns).
class GateTask : public TaskQueue::Task {
public:
    explicit GateTask(std::string key, bool throws = false)
        : key(std::move(key))
        , throws(throws)
    {
    }
    std::string id() override { return key; }
    void exec() override
    {
        std::unique_lock lock(mutex);
        started = true;
        startedAt = ++clock;
        ++running;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        ended = true;
        endedAt = ++clock;
        --running;
        if (throws)
            throw std::runtime_error("broken task");
    }
    void cancel() override
    {
        std::lock_guard lock(mutex);
        ++cancelled;
        changed.notify_all();
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool waitStarted(std::chrono::milliseconds limit = 30s)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [this] { return started; });
    }
    bool waitEnded(std::chrono::milliseconds limit = 30s)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [this] { return ended; });
    }

    std::string key;
    bool throws;
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool ended = false;
    bool released = false;
    int cancelled = 0;
    int startedAt = 0;
    int endedAt = 0;
    static inline std::atomic<int> running{0};
    // Orders the starts and ends of every task (and of the test's own steps).
    static inline std::atomic<int> clock{0};
};

class TaskQueueTest : public testing::Test {
protected:
    void SetUp() override
    {
        OstrickTiming timing = OstrickTiming::Get();
        timing.poolPause = 5ms;
        timing.queuePause = 5ms;
        OstrickTiming::Set(timing);
    }
};

TEST_F(TaskQueueTest, DuplicateIdsAreRefusedWhileTheFirstRunsOrWaits)
{
    TaskQueue queue;
    auto first = std::make_shared<GateTask>("a");
    auto second = std::make_shared<GateTask>("b");
    ASSERT_TRUE(queue.push(first));
    ASSERT_TRUE(first->waitStarted());
    EXPECT_FALSE(queue.push(std::make_shared<GateTask>("a")));
    EXPECT_TRUE(queue.push(second));
    EXPECT_FALSE(queue.push(std::make_shared<GateTask>("b")));
    first->release();
    second->release();
    EXPECT_TRUE(TestKit::WaitFor([&] { return !queue.contains("b"); }));
    auto again = std::make_shared<GateTask>("a");
    EXPECT_TRUE(queue.push(again));
    again->release();
}

TEST_F(TaskQueueTest, CancelOfTheHeadCallsItOnceAndRemovesOnlyAfterItsEnd)
{
    TaskQueue queue;
    auto head = std::make_shared<GateTask>("head");
    auto waiting = std::make_shared<GateTask>("waiting");
    ASSERT_TRUE(queue.push(head));
    ASSERT_TRUE(head->waitStarted());
    ASSERT_TRUE(queue.push(waiting));

    // The waiting one goes unseen, the head is untouched.
    queue.cancel("waiting");
    EXPECT_FALSE(queue.contains("waiting"));
    EXPECT_EQ(waiting->cancelled, 0);
    EXPECT_EQ(head->cancelled, 0);
    EXPECT_TRUE(queue.contains("head"));

    // The head is asked once and stays until exec() has returned.
    queue.cancel("head");
    EXPECT_TRUE(queue.contains("head"));
    head->release();
    ASSERT_TRUE(head->waitEnded());
    EXPECT_EQ(head->cancelled, 1);
    EXPECT_TRUE(TestKit::WaitFor([&] { return !queue.contains("head"); }));
    EXPECT_FALSE(waiting->started);

    // Unknown ids and an empty queue change nothing.
    queue.cancel("nobody");
    EXPECT_FALSE(queue.contains("nobody"));
}

TEST_F(TaskQueueTest, OneQueueIsSerialTwoQueuesRunAtOnce)
{
    TaskQueue one;
    TaskQueue two;
    auto first = std::make_shared<GateTask>("1");
    auto second = std::make_shared<GateTask>("2");
    auto other = std::make_shared<GateTask>("1");
    ASSERT_TRUE(one.push(first));
    ASSERT_TRUE(one.push(second));
    ASSERT_TRUE(two.push(other));
    ASSERT_TRUE(first->waitStarted());
    ASSERT_TRUE(other->waitStarted());
    first->release();
    ASSERT_TRUE(second->waitStarted());
    ASSERT_TRUE(first->waitEnded());
    EXPECT_LT(first->endedAt, second->startedAt);
    second->release();
    other->release();
}

TEST_F(TaskQueueTest, AThrowingTaskIsLoggedAndTheQueueGoesOn)
{
    TestKit::LogCapture log;
    TaskQueue queue;
    auto broken = std::make_shared<GateTask>("broken", true);
    auto next = std::make_shared<GateTask>("next");
    ASSERT_TRUE(queue.push(broken));
    ASSERT_TRUE(queue.push(next));
    broken->release();
    ASSERT_TRUE(next->waitStarted());
    next->release();
    EXPECT_FALSE(log.Messages(google::GLOG_ERROR).empty());
    EXPECT_TRUE(log.Contains("broken task"));
}

TEST_F(TaskQueueTest, StopLetsTheRunningTaskEndAndJoinsTheWorker)
{
    auto queue = std::make_unique<TaskQueue>();
    auto head = std::make_shared<GateTask>("head");
    auto waiting = std::make_shared<GateTask>("waiting");
    ASSERT_TRUE(queue->push(head));
    ASSERT_TRUE(queue->push(waiting));
    ASSERT_TRUE(head->waitStarted());
    std::atomic<int> stoppedAt{0};
    std::thread stopper([&] {
        queue->stop();
        stoppedAt = ++GateTask::clock;
    });
    // The head ends only once the stop has begun (the queue refuses new
    // tasks then); ended earlier, it would let the waiting task start. Each
    // probe has its own id: one taken before the stop waits and would refuse
    // the next as a duplicate, not because the stop began.
    int probes = 0;
    ASSERT_TRUE(
        TestKit::WaitFor([&] { return !queue->push(std::make_shared<GateTask>("probe" + std::to_string(++probes))); }));
    head->release();
    stopper.join();
    ASSERT_TRUE(head->ended);
    EXPECT_LT(head->endedAt, stoppedAt.load());
    EXPECT_FALSE(waiting->started);
    EXPECT_FALSE(queue->push(std::make_shared<GateTask>("late")));
    queue.reset();
}

TEST_F(TaskQueueTest, TheFourQueuesAreDistinctAndLive)
{
    TaskQueue* queues[] = {downloadQueue(), unzipQueue(), zipQueue(), uploadQueue()};
    std::vector<std::shared_ptr<GateTask>> tasks;
    for (TaskQueue* queue : queues) {
        ASSERT_NE(queue, nullptr);
        tasks.push_back(std::make_shared<GateTask>("same"));
        ASSERT_TRUE(queue->push(tasks.back()));
        ASSERT_TRUE(tasks.back()->waitStarted());
    }
    EXPECT_EQ(GateTask::running.load(), 4);
    for (auto& task : tasks)
        task->release();
    EXPECT_TRUE(TestKit::WaitFor([&] {
        for (TaskQueue* queue : queues)
            if (queue->contains("same"))
                return false;
        return true;
    }));
}

TEST_F(TaskQueueTest, AThrowingPoolJobIsLoggedAndItsWorkerGoesOn)
{
    TestKit::LogCapture log;
    std::atomic<int> ran{0};
    // More throwing jobs than workers: every worker meets one and lives on.
    for (int i = 0; i < 40; ++i)
        ThreadPool::Pool::instance()->run([] { throw std::runtime_error("broken job"); });
    for (int i = 0; i < 40; ++i)
        ThreadPool::Pool::instance()->run([&] { ++ran; });
    EXPECT_TRUE(TestKit::WaitFor([&] { return ran.load() == 40; }));
    EXPECT_TRUE(log.Contains("broken job"));
}

} // namespace
