#pragma once
// The module's upload queue: one job per task id, run one at a time in push
// order on a single worker. The underway page pushes, pauses and cancels rows
// here; the cache cleaner spares the folders of the jobs listed.
//
// A job stays listed after it ended and after a pause, until a cancel or the
// underway page drops it; pushing the same task id again (continue,
// re-upload) replaces it, and the replaced job writes nothing more to its
// row. Calls come from the GUI thread.
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>

#include "Model/TaskUpload.h"
#include "Upload/UploadImpl.h"

class TaskPool;

class Uploader {
public:
    // Created on the heap on first use and never destroyed by static
    // teardown: its pool would run the queued jobs while the process unwinds.
    static Uploader* Instance();
    // Ends the instance: every job is retired and cancelled, the running one
    // ends soon, then the worker is joined. The next Instance() starts afresh.
    static void Shutdown();

    Uploader(const Uploader&) = delete;
    Uploader& operator=(const Uploader&) = delete;

    // Queues a new job for `task`, replacing the job of its task id. The
    // caller resets `status` and `stopped` first where it means to.
    void Push(const std::shared_ptr<Model::TaskUpload>& task);
    // Pauses the job of `taskId`; it stays listed. An unknown id: nothing.
    void Stop(const QString& taskId);
    // Cancels the job of `taskId` (its folder goes) and forgets it; signals
    // the change when `notify` is set. An unknown id: nothing.
    void Delete(const QString& taskId, bool notify);
    // A copy of the job table.
    QMap<QString, std::shared_ptr<UploadImpl>> Jobs() const;

private:
    Uploader();
    ~Uploader();

    std::shared_ptr<UploadImpl> Find(const QString& taskId) const;

    mutable std::mutex mutex;
    QMap<QString, std::shared_ptr<UploadImpl>> jobs;
    std::unique_ptr<TaskPool> pool;
};
