#pragma once
// Serial queues of transfer tasks over the module's job pool: each queue runs
// one task at a time, in the order of arrival, on one pool worker it holds for
// the life of the process. A task stays at the head of its queue until its
// exec() has returned, so a duplicate push stays refused while it runs.
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>

class TaskQueue {
public:
    // One transfer task; its id is its key within a queue (tasks of one
    // transfer share it). exec() runs the whole task on the queue's worker and
    // reports only through the task's own progress callable; cancel() comes
    // from another thread while exec() runs and never waits for it.
    class Task {
    public:
        virtual ~Task() = default;
        virtual std::string id() = 0;
        virtual void exec() = 0;
        virtual void cancel() = 0;
    };
    using TaskPtr = std::shared_ptr<Task>;

    // Posts the worker loop on ThreadPool::Pool::instance().
    TaskQueue();
    // Stops and joins the worker.
    ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // False (and nothing kept) when a task with the same id waits or runs.
    bool push(TaskPtr task);
    // The running head: its cancel(), it stays until exec() returns. Waiting
    // tasks with the id: removed unseen.
    void cancel(const std::string& id);
    bool contains(const std::string& id);
    // Wakes the worker, lets a running task finish and joins the worker;
    // waiting tasks are dropped. The application never calls it; tests and
    // the end of the process do.
    void stop();
    // The module's end: as stop(), but the running task is cancelled, and
    // the worker is waited for only until `deadline`; false when it still
    // runs then.
    bool stopBy(std::chrono::steady_clock::time_point deadline);

private:
    friend bool stopTransferQueues(std::chrono::steady_clock::time_point deadline);
    // stopBy's two halves: refuse, cancel the head and wake; then wait.
    void halt();
    bool awaitEnd(std::chrono::steady_clock::time_point deadline);
    void work();

    std::mutex mutex;
    std::condition_variable wake;
    std::list<TaskPtr> tasks;
    bool stopping = false;
    bool working = false;
};

// The four transfer queues, built together on the first use of any of them
// (download, unzip, zip, upload) and never freed.
TaskQueue* downloadQueue();
TaskQueue* unzipQueue();
TaskQueue* zipQueue();
TaskQueue* uploadQueue();
// Stops the four queues, if they were built, as TaskQueue::stopBy does; false
// when a worker still runs at the deadline.
bool stopTransferQueues(std::chrono::steady_clock::time_point deadline);
