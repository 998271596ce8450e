#pragma once
// The module's one job pool: 30 worker threads that take queued jobs first in
// first out. A worker pauses (OstrickTiming::poolPause) before it looks for
// its next job, also before its first. A queued job wakes one waiting worker
// only: the one whose pause ended first, which runs it at once or when its
// pause ends. A worker with no job left waits without a timer, its pause
// running out while it sleeps, so an idle pool wakes for jobs only. stop()
// wakes every waiting worker and pause and joins them, so the process never
// ends with a worker still running into objects that static destruction has
// taken. The module's teardown cancels what the jobs wait on first
// (Common/teardown.h) and then joins them within its bound (stopBy). The
// thread that makes the pool starts one worker, which starts the others.
#include <condition_variable>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include <QObject>
#include <QThread>

namespace ThreadPool {

class Pool : public QObject {
public:
    static Pool* instance();

    // Queues the job and returns at once; ignored once the pool has stopped.
    void run(std::function<void()> job);
    // Waits up to `span` or until the pool stops; true when it stopped. The
    // long-lived jobs sleep with it so that a stop ends them.
    bool waitForStop(std::chrono::milliseconds span);
    // Stops taking jobs, wakes every waiting worker and joins them all. Jobs
    // still queued are dropped; a running job is waited for.
    void stop();
    // As stop(), but waits for the workers only until `deadline`; false when
    // one still runs then.
    bool stopBy(std::chrono::steady_clock::time_point deadline);

private:
    explicit Pool(int count);
    friend class Thread;

    // A worker waiting for a job.
    struct Idle {
        std::condition_variable wake;
        bool called = false;
    };

    // Starts one more worker unless the pool stops; false when none started.
    bool startWorker(bool starter);
    // The first worker: starts the rest.
    void startOthers();
    // The worker's loop: waits out `pauseEnd`, runs the oldest job, pauses.
    void work(std::chrono::steady_clock::time_point pauseEnd);
    // Waits in the idle line (under `lock`) until a job calls this worker;
    // false when the pool stops first.
    bool waitForCall(std::unique_lock<std::mutex>& lock);

    std::mutex mutex;
    // Pauses wait on `stopped`, which only a stop signals.
    std::condition_variable stopped;
    std::deque<std::function<void()>> jobs;
    // Idle workers in the order they went idle, which is the order their
    // pauses end; and how many queued jobs a called worker will take.
    std::deque<Idle*> idle;
    std::size_t called = 0;
    bool stopping = false;
    // Every worker started, and how many are still to start.
    std::vector<QThread*> workers;
    int toStart = 0;
};

class Thread : public QThread {
public:
    Thread(Pool* pool, bool starter);

protected:
    void run() override;

private:
    Pool* pool;
    bool starter;
};

} // namespace ThreadPool
