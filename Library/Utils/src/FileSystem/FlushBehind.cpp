#include "Utils/FlushBehind.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace FileSystem {

FlushBehind::FlushBehind(int fd, qint64 step)
    : fd(fd)
    , step(step)
{
}

FlushBehind::~FlushBehind()
{
    (void)Stop();
}

void FlushBehind::Written(qint64 total)
{
    {
        std::lock_guard lock(mutex);
        if (stopping || total - flushed < step)
            return;
        written = total;
    }
    if (!thread.joinable())
        thread = std::thread([this] { Run(); });
    wake.notify_one();
}

std::expected<void, QString> FlushBehind::Stop()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    if (thread.joinable())
        thread.join();
    std::lock_guard lock(mutex);
    if (!error.isEmpty())
        return std::unexpected(error);
    return {};
}

qint64 FlushBehind::Flushed() const
{
    std::lock_guard lock(mutex);
    return flushed;
}

void FlushBehind::Run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || written - flushed >= step; });
        // A step that came before the stop is still handed over: the
        // commit's sync then finds less to wait for.
        if (written - flushed < step)
            return;
        const qint64 from = flushed;
        const qint64 target = written;
        lock.unlock();
        // Starts the write-out and returns: neither the disk nor a cache
        // flush is waited for per step, and a failed write stays for the
        // commit's sync to report (a sync would take it).
        const bool started = sync_file_range(fd, from, target - from, SYNC_FILE_RANGE_WRITE) == 0;
        const int code = errno;
        lock.lock();
        if (!started) {
            error = QString::fromLocal8Bit(std::strerror(code));
            return;
        }
        flushed = target;
    }
}

} // namespace FileSystem
