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
// the transfer. A thread of its own starts the write-out of each `step`
// bytes written (sync_file_range, waiting for neither the disk nor the
// writer), so the last sync finds little left; a file that stays under
// `step` never starts the thread. It makes nothing durable: the commit's
// sync does, and a write the disk failed is still reported there. Written()
// and Stop() come from the writer's thread.
class UTILS_EXPORT FlushBehind {
public:
    // `fd`: the open file; it must stay open until Stop() has returned.
    FlushBehind(int fd, qint64 step);
    ~FlushBehind();
    FlushBehind(const FlushBehind&) = delete;
    FlushBehind& operator=(const FlushBehind&) = delete;

    // The bytes written to the file so far.
    void Written(qint64 total);
    // Waits for the hand-over of a step already written; one that failed
    // (a file that cannot be written out) is reported here.
    std::expected<void, QString> Stop();
    // The bytes whose write-out was started.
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
