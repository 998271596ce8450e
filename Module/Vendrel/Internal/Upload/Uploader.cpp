/*
 * Keeps a table of upload jobs by task id and feeds them to a task pool. Push enters a job in the
 * table and hands its Exec to the pool; Stop and Delete then find it by id and act on the job
 * object itself. Two locks are in use: one guards the pointer to the single instance, the other
 * the job table. Both are held only for short pointer and table work, and calls into jobs are made
 * after the table lock is released. Changes are announced through one signal of the Controller.
 */
#include "Upload/Uploader.h"

#include <TaskPool.h>

#include "Controller/Controller.h"

namespace {

// A local static is built on first use, and C++ makes that construction thread-safe, so the mutex
// is ready even for a call made during static initialisation.
std::mutex& InstanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Returns a reference to the pointer so that Instance can store into it and Shutdown can swap it
// out. Read or write it only while holding InstanceMutex.
Uploader*& CurrentInstance()
{
    static Uploader* instance = nullptr;
    return instance;
}

void SignalUpdate()
{
    emit Controller::Instance()->SglUploadTaskUpdated();
}

} // namespace

Uploader* Uploader::Instance()
{
    // The test and the creation happen under one lock, so two first callers can't build two
    // instances.
    std::lock_guard lock(InstanceMutex());
    Uploader*& instance = CurrentInstance();
    if (!instance)
        instance = new Uploader();
    return instance;
}

// If no instance was made, the swap leaves null and the delete does nothing, so a second call in a
// row is harmless. Pointers obtained from Instance earlier are dangling afterwards.
void Uploader::Shutdown()
{
    Uploader* instance = nullptr;
    {
        // Only the swap is done under the lock. The delete waits for the running job, and holding
        // the lock for that long would block other callers of Instance.
        std::lock_guard lock(InstanceMutex());
        std::swap(instance, CurrentInstance());
    }
    delete instance;
}

Uploader::Uploader()
    : pool(std::make_unique<TaskPool>(1, false, 0))
{
}

// The order matters: jobs are retired first and the pool is ended second. The other way round,
// ending the pool would wait for queued uploads that still had their full work ahead of them.
Uploader::~Uploader()
{
    // Jobs returns a copy, so the table lock is already free while Retire runs. Jobs replaced by
    // Push are no longer in the table, but they were retired at that time.
    for (const auto& job : Jobs())
        job->Retire();
    // Queued jobs return at their first check; the running one after its
    // current call.
    pool.reset();
}

// Gives a null pointer for an unknown id. The shared pointer keeps the job alive for the caller
// even if it is replaced or deleted in the table meanwhile.
std::shared_ptr<UploadImpl> Uploader::Find(const QString& taskId) const
{
    std::lock_guard lock(mutex);
    // Unlike the non-const operator[], value does not insert an entry for an unknown key.
    return jobs.value(taskId);
}

// Pushing id A twice leaves only the second job in the table. The first stays in the pool's queue
// but is retired, so it returns at its first check when its turn comes, and then the second one
// runs.
void Uploader::Push(const std::shared_ptr<Model::TaskUpload>& task)
{
    if (!task)
        return;
    QString taskId;
    {
        // The task's own lock is held just to copy the id and is released before the table lock is
        // taken, so the two are not held together here.
        auto lock = task->Lock();
        taskId = task->taskId;
    }
    // The callback ignores the task it is given, as the signal carries no argument.
    auto job = std::make_shared<UploadImpl>(task, [](std::shared_ptr<Model::TaskUpload>&) { SignalUpdate(); });
    std::shared_ptr<UploadImpl> replaced;
    {
        // Reading the old job and storing the new one under the same lock leaves no gap in which
        // another change to this id could be lost. The old pointer has to be read first, because
        // insert overwrites the entry.
        std::lock_guard lock(mutex);
        replaced = jobs.value(taskId);
        jobs.insert(taskId, job);
    }
    // Retiring comes before the new job is queued, so the old job is told to stop writing to the
    // row before its successor can start.
    if (replaced)
        replaced->Retire();
    // The lambda holds its own shared pointer, so a job that Delete takes out of the table while
    // it waits in the queue still exists when the pool calls Exec.
    pool->Push([job] { job->Exec(); });
    SignalUpdate();
}

void Uploader::Stop(const QString& taskId)
{
    const auto job = Find(taskId);
    if (!job)
        return;
    // The entry is left in the table, so a later Push for this id finds the job and retires it.
    job->Stop();
    SignalUpdate();
}

// Taking the job out of the table and cleaning it are two steps, and the job is already unlisted
// when Clean runs. The local pointer keeps it alive until the end of this call.
void Uploader::Delete(const QString& taskId, bool notify)
{
    std::shared_ptr<UploadImpl> job;
    {
        std::lock_guard lock(mutex);
        // take removes and returns the entry in one step, and gives null for an unknown id, which
        // then ends the call without a signal.
        job = jobs.take(taskId);
    }
    if (!job)
        return;
    job->Clean();
    if (notify)
        SignalUpdate();
}

// QMap shares its data until one side changes it, so the copy is cheap and later pushes or deletes
// don't show in it. The job objects themselves are shared, not copied.
QMap<QString, std::shared_ptr<UploadImpl>> Uploader::Jobs() const
{
    std::lock_guard lock(mutex);
    return jobs;
}
