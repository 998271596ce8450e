#include "Common/task_queue.h"

#include <atomic>
#include <exception>

#include <QCoreApplication>
#include <glog/logging.h>

#include "Common/ostrick_timing.h"
#include "Common/teardown.h"
#include "Common/thread_pool.h"

TaskQueue::TaskQueue()
{
    ThreadPool::Pool::instance()->run([this] { work(); });
}

TaskQueue::~TaskQueue()
{
    stop();
}

bool TaskQueue::push(TaskPtr task)
{
    if (!task)
        return false;
    const std::string id = task->id();
    {
        std::lock_guard lock(mutex);
        if (stopping)
            return false;
        for (const TaskPtr& held : tasks) {
            if (held->id() == id)
                return false;
        }
        tasks.push_back(std::move(task));
    }
    wake.notify_all();
    return true;
}

void TaskQueue::cancel(const std::string& id)
{
    std::lock_guard lock(mutex);
    if (tasks.empty())
        return;
    auto it = tasks.begin();
    if ((*it)->id() == id) {
        (*it)->cancel();
        return;
    }
    for (++it; it != tasks.end();) {
        if ((*it)->id() == id)
            it = tasks.erase(it);
        else
            ++it;
    }
}

bool TaskQueue::contains(const std::string& id)
{
    std::lock_guard lock(mutex);
    for (const TaskPtr& held : tasks) {
        if (held->id() == id)
            return true;
    }
    return false;
}

void TaskQueue::stop()
{
    std::unique_lock lock(mutex);
    stopping = true;
    wake.notify_all();
    // A worker that never started sees the flag when the pool runs it.
    wake.wait(lock, [this] { return !working; });
    tasks.clear();
}

bool TaskQueue::stopBy(std::chrono::steady_clock::time_point deadline)
{
    halt();
    return awaitEnd(deadline);
}

void TaskQueue::halt()
{
    std::lock_guard lock(mutex);
    stopping = true;
    // The head (running, or about to) stops at its next check point; it
    // never waits for exec() here.
    if (!tasks.empty())
        tasks.front()->cancel();
    wake.notify_all();
}

bool TaskQueue::awaitEnd(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mutex);
    const bool ended = wake.wait_until(lock, deadline, [this] { return !working; });
    // A head still running keeps its own reference.
    tasks.clear();
    return ended;
}

void TaskQueue::work()
{
    const auto paused = [this] {
        std::unique_lock lock(mutex);
        return wake.wait_for(lock, OstrickTiming::Get().queuePause, [this] { return stopping; });
    };
    {
        std::lock_guard lock(mutex);
        if (stopping)
            return;
        working = true;
    }
    bool stopped = paused();
    while (!stopped) {
        TaskPtr head;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !tasks.empty(); });
            if (stopping)
                break;
            head = tasks.front();
        }
        try {
            head->exec();
        } catch (const std::exception& e) {
            LOG(ERROR) << "传输任务异常 " << head->id() << " " << e.what();
        } catch (...) {
            LOG(ERROR) << "传输任务异常 " << head->id();
        }
        {
            std::lock_guard lock(mutex);
            if (!tasks.empty() && tasks.front() == head)
                tasks.pop_front();
        }
        head.reset();
        stopped = paused();
    }
    std::lock_guard lock(mutex);
    working = false;
    wake.notify_all();
}

namespace {

struct Queues {
    TaskQueue* download = new TaskQueue;
    TaskQueue* unzip = new TaskQueue;
    TaskQueue* zip = new TaskQueue;
    TaskQueue* upload = new TaskQueue;
};

std::atomic<Queues*> built{nullptr};

Queues& queues()
{
    // Never freed: the end of the application object stops them before the
    // pool joins its workers (post routines run newest first).
    static Queues* made = [] {
        auto* created = new Queues;
        built = created;
        qAddPostRoutine([] {
            // Left over by the module's own teardown (or without a module, as
            // in tests): the running tasks are cancelled first.
            teardown::begin();
            if (!stopTransferQueues(std::chrono::steady_clock::now() + OstrickTiming::Get().teardownLimit))
                LOG(WARNING) << "传输队列未能按时结束";
        });
        return created;
    }();
    return *made;
}

} // namespace

bool stopTransferQueues(std::chrono::steady_clock::time_point deadline)
{
    Queues* all = built;
    if (!all)
        return true;
    const auto four = {all->download, all->unzip, all->zip, all->upload};
    // Each is cancelled before any is waited for: they end side by side.
    for (TaskQueue* queue : four)
        queue->halt();
    bool ended = true;
    for (TaskQueue* queue : four)
        ended = queue->awaitEnd(deadline) && ended;
    return ended;
}

TaskQueue* downloadQueue()
{
    return queues().download;
}

TaskQueue* unzipQueue()
{
    return queues().unzip;
}

TaskQueue* zipQueue()
{
    return queues().zip;
}

TaskQueue* uploadQueue()
{
    return queues().upload;
}
