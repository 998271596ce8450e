#include "Common/thread_pool.h"

#include <algorithm>
#include <exception>

#include <QCoreApplication>
#include <glog/logging.h>

#include "Common/ostrick_timing.h"
#include "Common/teardown.h"

namespace ThreadPool {

Pool* Pool::instance()
{
    // Never destroyed: workers may still hold it while the process ends. The
    // application object's end stops and joins them first.
    static Pool* pool = [] {
        auto* created = new Pool(30);
        qAddPostRoutine([] {
            // Left over by the module's own teardown (or without a module, as
            // in tests): what the jobs wait on is cancelled first.
            teardown::begin();
            if (!instance()->stopBy(std::chrono::steady_clock::now() + OstrickTiming::Get().teardownLimit))
                LOG(WARNING) << "后台线程未能按时结束";
        });
        return created;
    }();
    return pool;
}

// Starting a thread costs the starting thread its stack and a copy of every
// library's thread-local storage: 30 of them took the GUI thread about 12 ms
// while the window was being built. It starts one; that one starts the rest.
Pool::Pool(int count)
{
    toStart = count;
    startWorker(true);
}

bool Pool::startWorker(bool starter)
{
    // Started under the lock, so that a stop either joins it or finds that
    // it never started.
    std::lock_guard lock(mutex);
    if (stopping || toStart == 0)
        return false;
    --toStart;
    // Without a parent: made on the first worker, it could not be a child of
    // the pool (an object of another thread). `workers` keeps them all.
    auto* thread = new Thread(this, starter);
    // Named, so that a worker left running shows in a thread list.
    thread->setObjectName(QStringLiteral("ostrick-pool"));
    thread->start(QThread::InheritPriority);
    workers.push_back(thread);
    return true;
}

void Pool::startOthers()
{
    while (startWorker(false)) {
    }
}

void Pool::run(std::function<void()> job)
{
    if (!job)
        return;
    {
        std::lock_guard lock(mutex);
        if (stopping)
            return;
        jobs.push_back(std::move(job));
        // One job needs one worker; the rest sleep on. Without an idle one,
        // the next worker to finish a job takes it.
        if (idle.empty())
            return;
        Idle* first = idle.front();
        idle.pop_front();
        first->called = true;
        ++called;
        // Under the lock: the worker's line entry lives on its stack.
        first->wake.notify_one();
    }
}

bool Pool::waitForCall(std::unique_lock<std::mutex>& lock)
{
    Idle self;
    idle.push_back(&self);
    self.wake.wait(lock, [&] { return stopping || self.called; });
    if (!self.called)
        idle.erase(std::find(idle.begin(), idle.end(), &self));
    return self.called && !stopping;
}

void Pool::work(std::chrono::steady_clock::time_point pauseEnd)
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            // A queued job no called worker will take is this one's.
            if (jobs.size() > called)
                ++called;
            else if (!waitForCall(lock))
                return;
            // The rest of the pause, if any.
            if (std::chrono::steady_clock::now() < pauseEnd)
                stopped.wait_until(lock, pauseEnd, [this] { return stopping; });
            if (stopping)
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
            --called;
        }
        // A throwing job must not end the process; the worker goes on.
        try {
            job();
        } catch (const std::exception& e) {
            LOG(ERROR) << "后台任务异常 " << e.what();
        } catch (...) {
            LOG(ERROR) << "后台任务异常";
        }
        pauseEnd = std::chrono::steady_clock::now() + OstrickTiming::Get().poolPause;
    }
}

bool Pool::waitForStop(std::chrono::milliseconds span)
{
    std::unique_lock lock(mutex);
    return stopped.wait_for(lock, span, [this] { return stopping; });
}

void Pool::stop()
{
    stopBy(std::chrono::steady_clock::time_point::max());
}

bool Pool::stopBy(std::chrono::steady_clock::time_point deadline)
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
        jobs.clear();
        called = 0;
        for (Idle* worker : idle)
            worker->wake.notify_one();
    }
    stopped.notify_all();
    std::vector<QThread*> started;
    {
        std::lock_guard lock(mutex);
        started = workers;
    }
    bool ended = true;
    for (QThread* thread : started) {
        // A job that stops the pool cannot wait for its own worker.
        if (thread == QThread::currentThread())
            continue;
        if (deadline == std::chrono::steady_clock::time_point::max()) {
            thread->wait();
            continue;
        }
        using std::chrono::milliseconds;
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!thread->wait(static_cast<unsigned long>(std::max<qint64>(0, left.count()))))
            ended = false;
    }
    return ended;
}

Thread::Thread(Pool* pool, bool starter)
    : pool(pool)
    , starter(starter)
{
}

void Thread::run()
{
    const auto pauseEnd = std::chrono::steady_clock::now() + OstrickTiming::Get().poolPause;
    if (starter)
        pool->startOthers();
    pool->work(pauseEnd);
}

} // namespace ThreadPool
