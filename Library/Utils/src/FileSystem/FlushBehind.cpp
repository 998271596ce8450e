#include "Utils/FlushBehind.h"

#include <cerrno>
#include <cstring>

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
        // A step that came before the stop is still synced: the commit's
        // sync would do it anyway.
        if (written - flushed < step)
            return;
        const qint64 target = written;
        lock.unlock();
        const bool synced = fdatasync(fd) == 0;
        const int code = errno;
        lock.lock();
        if (!synced) {
            error = QString::fromLocal8Bit(std::strerror(code));
            return;
        }
        flushed = target;
    }
}

} // namespace FileSystem
