/*
 * Holds an flock through an open descriptor owned by fd_. Acquire and TryAcquire differ only in
 * whether Open waits; a move hands the descriptor on, and -1 marks an object that holds nothing,
 * so Release may be called repeatedly. The lock file stays on disk after release.
 */
#include "Platform/FileLock.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {

FileLock::~FileLock()
{
    Release();
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(other.fd_)
{
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        // Gives up the lock held so far; overwriting fd_ would leave it held with no owner.
        Release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::expected<FileLock, QString> FileLock::Acquire(const QString& lockFile)
{
    return Open(lockFile, true);
}

std::expected<FileLock, QString> FileLock::TryAcquire(const QString& lockFile)
{
    return Open(lockFile, false);
}

std::expected<FileLock, QString> FileLock::Open(const QString& lockFile, bool wait)
{
    QDir().mkpath(QFileInfo(lockFile).absolutePath());
    const QByteArray path = QFile::encodeName(lockFile);
    // Close-on-exec matters for the lock too: a started program that inherited the descriptor
    // would keep the lock alive after this process dies.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(
            QString("无法打开锁文件 %1: %2").arg(lockFile, QString::fromLocal8Bit(std::strerror(errno))));
    int rc;
    // A signal can interrupt the wait, which is no failure.
    do {
        rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return std::unexpected(QString("锁已被其他进程持有: %1").arg(lockFile));
        return std::unexpected(QString("无法锁定 %1: %2").arg(lockFile, QString::fromLocal8Bit(std::strerror(error))));
    }
    FileLock lock;
    lock.fd_ = fd;
    return lock;
}

void FileLock::Release()
{
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace Platform
