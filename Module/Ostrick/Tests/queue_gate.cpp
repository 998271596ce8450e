/*
 * Keeps a transfer queue busy with a task that blocks on a shared future until open(), cancel() or
 * the destructor fulfils its promise.
 */
#include "queue_gate.h"

#include <atomic>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "Support/Wait.h"

namespace OstrickTest {

struct QueueGate::Task : TaskQueue::Task {
    std::promise<void> opened;
    std::shared_future<void> wait = opened.get_future().share();
    std::once_flag once;
    std::atomic<bool> running{false};
    std::string id() override { return "queue-gate"; }
    void exec() override
    {
        running = true;
        wait.wait();
    }
    void cancel() override { release(); }
    void release()
    {
        // A promise can be fulfilled once, and a second set_value() would throw. open() followed
        // by the destructor already comes here twice.
        std::call_once(once, [this] { opened.set_value(); });
    }
};

QueueGate::QueueGate(TaskQueue* queue)
    : task(std::make_shared<Task>())
    , queue(queue)
{
    EXPECT_TRUE(queue->push(task));
    // The gate holds the queue once its worker runs it.
    EXPECT_TRUE(TestKit::WaitFor([&] { return task->running.load(); }));
}

QueueGate::~QueueGate()
{
    open();
}

void QueueGate::open()
{
    task->release();
    TestKit::WaitFor([this] { return !queue->contains("queue-gate"); });
}

} // namespace OstrickTest
