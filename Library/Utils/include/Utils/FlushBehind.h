#pragma once

#include "Utils/UtilsExport.h"

#include <QString>
#include <QtGlobal>

#include <condition_variable>
#include <expected>
#include <mutex>
#include <thread>

namespace FileSystem {

// Puts a big file on the disk behind its writer. A file made durable when it
// is complete (QSaveFile syncs it as it commits) waits then for every byte
// still held in memory: after a 1 GiB download that wait took an eighth of
// the transfer. A thread of its own syncs the file each `step` bytes
// written, so the last sync finds little left; a file that stays under
// `step` never starts the thread. Written() and Stop() come from the writer's
// thread.
class UTILS_EXPORT FlushBehind {
public:
    // `fd`: the open file; it must stay open until Stop() has returned.
    FlushBehind(int fd, qint64 step);
    ~FlushBehind();
    FlushBehind(const FlushBehind&) = delete;
    FlushBehind& operator=(const FlushBehind&) = delete;

    // The bytes written to the file so far.
    void Written(qint64 total);
    // Waits for the sync of a step already written. A sync that failed is
    // reported here: the system tells a failed write once, so the sync of
    // the commit that follows could find nothing wrong.
    std::expected<void, QString> Stop();
    // The bytes the last sync put on the disk.
    qint64 Flushed() const;

private:
    void Run();

    const int fd;
    const qint64 step;
    mutable std::mutex mutex;
    std::condition_variable wake;
    qint64 written = 0;
    qint64 flushed = 0;
    bool stopping = false;
    QString error;
    std::thread thread;
};

} // namespace FileSystem
