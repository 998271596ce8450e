#pragma once

// A fixed set of worker threads that take jobs from one first-in, first-out
// queue. Header-only: the tray host, ModuleVendrel and ModuleZentiq each
// compile it, and each gets a Global() of its own (hidden symbols).
//
// Jobs still queued when the pool stops (Stop(), or the destructor) run
// before the stop returns; jobs pushed after it are refused. Long-running jobs
// wait through WaitFor(), which returns early once the pool is stopping, so a
// stop never hangs on an endless job. A module stops its Global() in its
// teardown, while the application object still exists: a job left to static
// destruction could still reach Qt objects after it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <glog/logging.h>

class TaskPool {
public:
    TaskPool(std::size_t threads, bool blocking, std::size_t capacity)
        : state_(std::make_shared<State>())
    {
        std::lock_guard lock(state_->mutex);
        state_->workerCount = threads;
        state_->blocking = blocking;
        state_->capacity = capacity;
        state_->idle = threads;
        // Starting a thread costs the starter the new stack and a copy of every
        // library's thread-local storage. Pools are made while the window is
        // built, so the maker starts one worker and that worker the others.
        if (threads > 0)
            workers_.emplace_back([this, state = state_, more = threads - 1] {
                StartWorkers(more);
                WorkerLoop(state);
            });
    }

    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    ~TaskPool() { Stop(); }

    // Stops the pool: the queued jobs run, the workers end and are joined.
    // Later calls (and the destructor after it) find nothing left to join and
    // return at once.
    void Stop()
    {
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(state_->mutex);
            state_->stop = true;
            workers.swap(workers_);
        }
        state_->jobCondition.notify_all();
        state_->roomCondition.notify_all();
        state_->stopCondition.notify_all();
        const auto self = std::this_thread::get_id();
        for (auto& worker : workers) {
            if (!worker.joinable())
                continue;
            // A job that stops or destroys its own pool must not join itself:
            // its worker finishes the queue on the shared state and ends alone.
            if (worker.get_id() == self)
                worker.detach();
            else
                worker.join();
        }
    }

    // The process-wide pool of the library that compiles this header.
    static TaskPool& Global()
    {
        static TaskPool pool(20, false, 0);
        return pool;
    }

    // Queues `job`; false when it is refused: empty, or the pool is stopping
    // (no worker may be left to run it).
    bool Push(std::function<void()> job)
    {
        if (!job)
            return false;
        {
            std::unique_lock lock(state_->mutex);
            if (state_->blocking) {
                state_->roomCondition.wait(lock, [this] {
                    const auto& s = *state_;
                    return s.stop || (s.idle > 0 && s.queue.empty()) || s.queue.size() < s.capacity;
                });
            }
            if (state_->stop) {
                LOG(WARNING) << "工作线程池已停止, 任务被丢弃";
                return false;
            }
            state_->queue.push_back(std::move(job));
        }
        state_->jobCondition.notify_one();
        return true;
    }

    void Resize(std::size_t threads, bool blocking, std::size_t capacity)
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stop || threads == 0 || threads == state_->workerCount)
            return;
        if (threads > state_->workerCount) {
            for (std::size_t i = state_->workerCount; i < threads; ++i) {
                ++state_->idle;
                StartWorker();
            }
            state_->roomCondition.notify_all();
        } else {
            // Retire markers go ahead of the waiting jobs: the next workers to
            // become free end instead of running one.
            for (std::size_t i = threads; i < state_->workerCount; ++i)
                state_->queue.emplace_front();
            state_->jobCondition.notify_all();
        }
        state_->workerCount = threads;
        state_->blocking = blocking;
        state_->capacity = capacity;
    }

    // Waits up to `duration`; returns false at once when the pool is stopping.
    template <class Rep, class Period>
    bool WaitFor(std::chrono::duration<Rep, Period> duration)
    {
        std::unique_lock lock(state_->mutex);
        return !state_->stopCondition.wait_for(lock, duration, [this] { return state_->stop.load(); });
    }

    bool IsStopping() const { return state_->stop.load(); }

    std::size_t WorkerCount() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->workerCount;
    }

    std::size_t IdleCount() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->idle;
    }

    std::size_t QueuedCount() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->queue.size();
    }

private:
    // Shared with the workers, so a worker detached by a self-destroying job
    // can still drain the queue safely after the pool object is gone.
    struct State {
        mutable std::mutex mutex;
        std::condition_variable jobCondition;
        std::condition_variable roomCondition;
        std::condition_variable stopCondition;
        std::deque<std::function<void()>> queue;
        std::size_t workerCount = 0;
        std::size_t idle = 0;
        std::size_t capacity = 0;
        bool blocking = false;
        std::atomic<bool> stop{false};
    };

    // Called with the mutex held.
    void StartWorker() { workers_.emplace_back(&TaskPool::WorkerLoop, state_); }

    // On the first worker, before it takes jobs. Each start holds the mutex,
    // so a stop joins every worker started and none starts after it.
    void StartWorkers(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            std::lock_guard lock(state_->mutex);
            if (state_->stop)
                return;
            StartWorker();
        }
    }

    static void WorkerLoop(std::shared_ptr<State> state)
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(state->mutex);
                state->jobCondition.wait(lock, [&] { return state->stop || !state->queue.empty(); });
                if (state->queue.empty())
                    return; // stopping and drained
                job = std::move(state->queue.front());
                state->queue.pop_front();
                --state->idle;
            }
            if (!job)
                return; // retire marker
            state->roomCondition.notify_one();
            try {
                job();
            } catch (const std::exception& e) {
                LOG(ERROR) << "工作线程任务抛出异常: " << e.what();
            } catch (...) {
                LOG(ERROR) << "工作线程任务抛出未知异常";
            }
            {
                std::lock_guard lock(state->mutex);
                ++state->idle;
            }
            state->roomCondition.notify_one();
            job = nullptr;
        }
    }

    std::shared_ptr<State> state_;
    std::vector<std::thread> workers_; // guarded by state_->mutex; emptied by Stop()
};
