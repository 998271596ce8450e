#include "Common/thread_pool.h"

#include <exception>

#include <QCoreApplication>
#include <glog/logging.h>

#include "Common/ostrick_timing.h"

namespace ThreadPool {

Pool* Pool::instance()
{
    // Never destroyed: workers may still hold it while the process ends. The
    // application object's end stops and joins them first.
    static Pool* pool = [] {
        auto* created = new Pool(30);
        qAddPostRoutine([] { instance()->stop(); });
        return created;
    }();
    return pool;
}

Pool::Pool(int count)
{
    for (int i = 0; i < count; ++i) {
        auto* thread = new Thread(this);
        thread->setParent(this);
        thread->start(QThread::InheritPriority);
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
    }
    // Sleeping workers share the condition: wake all, the idle ones take it.
    wake.notify_all();
}

bool Pool::waitForStop(std::chrono::milliseconds span)
{
    std::unique_lock lock(mutex);
    return wake.wait_for(lock, span, [this] { return stopping; });
}

void Pool::stop()
{
    {
        std::lock_guard lock(mutex);
        if (stopping)
            return;
        stopping = true;
        jobs.clear();
    }
    wake.notify_all();
    for (QObject* child : children()) {
        if (auto* thread = qobject_cast<QThread*>(child))
            thread->wait();
    }
}

Thread::Thread(Pool* pool)
    : pool(pool)
{
}

void Thread::run()
{
    for (;;) {
        if (pool->waitForStop(OstrickTiming::Get().poolPause))
            return;
        std::function<void()> job;
        {
            std::unique_lock lock(pool->mutex);
            pool->wake.wait(lock, [this] { return pool->stopping || !pool->jobs.empty(); });
            if (pool->stopping)
                return;
            job = std::move(pool->jobs.front());
            pool->jobs.pop_front();
        }
        // A throwing job must not end the process; the worker goes on.
        try {
            job();
        } catch (const std::exception& e) {
            LOG(ERROR) << "后台任务异常 " << e.what();
        } catch (...) {
            LOG(ERROR) << "后台任务异常";
        }
    }
}

} // namespace ThreadPool
