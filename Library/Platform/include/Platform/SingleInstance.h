#pragma once

#include "Platform/FileLock.h"

#include <QString>

#include <expected>

namespace Platform {

// A named lock held by at most one process at a time. It lives in a lock file
// under <DataRoot>/locks, so the kernel drops it when the holder dies and a
// killed process never blocks the next start.
class SingleInstance {
public:
    explicit SingleInstance(const QString& name);

    // Takes the lock without waiting; an error when another holder has it.
    std::expected<void, QString> TryLock();
    bool IsHeld() const { return lock_.IsHeld(); }
    void Release() { lock_.Release(); }

    QString LockFile() const { return lockFile_; }

    // The name in a form safe as a file name.
    static QString SanitisedName(const QString& name);

private:
    QString lockFile_;
    FileLock lock_;
};

} // namespace Platform
