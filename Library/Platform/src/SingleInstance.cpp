#include "Platform/SingleInstance.h"

#include "Platform/Paths.h"

#include <QCryptographicHash>

namespace Platform {

SingleInstance::SingleInstance(const QString& name)
    : lockFile_(Paths::DataRoot() + "/locks/" + SanitisedName(name) + ".lock")
{
}

std::expected<void, QString> SingleInstance::TryLock()
{
    if (IsHeld())
        return {};
    auto lock = FileLock::TryAcquire(lockFile_);
    if (!lock)
        return std::unexpected(lock.error());
    lock_ = std::move(*lock);
    return {};
}

QString SingleInstance::SanitisedName(const QString& name)
{
    QString safe;
    for (const QChar c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        safe += plain ? c : QChar('_');
    }
    if (safe == name && !safe.isEmpty() && !safe.startsWith('.'))
        return safe;
    // Keep names that differ only in replaced characters apart.
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return "_" + safe + "-" + QString::fromLatin1(hash);
}

} // namespace Platform
