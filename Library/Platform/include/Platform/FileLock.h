#pragma once

#include <QString>

#include <expected>

namespace Platform {

// An exclusive inter-process lock on a lock file (flock). The kernel drops it
// when the holder dies, so a killed process never blocks the next one.
// Shared stores take it around every read-modify-write.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;

    // Blocks until the lock is held. Creates the file and its folder.
    static std::expected<FileLock, QString> Acquire(const QString& lockFile);
    // Returns at once; an error when another process holds it.
    static std::expected<FileLock, QString> TryAcquire(const QString& lockFile);

    bool IsHeld() const { return fd_ >= 0; }
    void Release();

private:
    static std::expected<FileLock, QString> Open(const QString& lockFile, bool wait);
    int fd_ = -1;
};

} // namespace Platform
