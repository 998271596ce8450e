#include "Platform/MappedDrives.h"

#include <mutex>

namespace Platform::MappedDrives {
namespace {

std::mutex& ProviderMutex()
{
    static std::mutex mutex;
    return mutex;
}

Provider& CurrentProvider()
{
    static Provider provider;
    return provider;
}

// "z", "Z", "z:" -> "Z:"; anything else is not a drive.
QString DriveKey(const QString& drive)
{
    QString key = drive.trimmed().toUpper();
    if (key.size() == 1)
        key += ':';
    if (key.size() != 2 || key.at(1) != ':' || key.at(0) < 'A' || key.at(0) > 'Z')
        return QString();
    return key;
}

} // namespace

QMap<QString, QString> List()
{
    Provider provider;
    {
        std::lock_guard lock(ProviderMutex());
        provider = CurrentProvider();
    }
    QMap<QString, QString> drives;
    if (!provider)
        return drives;
    const QMap<QString, QString> listed = provider();
    for (auto it = listed.begin(); it != listed.end(); ++it) {
        const QString key = DriveKey(it.key());
        if (!key.isEmpty())
            drives.insert(key, it.value());
    }
    return drives;
}

QString Resolve(const QString& path)
{
    const QString drive = path.size() >= 2 && path.at(1) == ':' ? DriveKey(path.left(2)) : QString();
    if (drive.isEmpty())
        return path;
    const QString remote = List().value(drive);
    if (remote.isEmpty())
        return path;
    return remote + path.mid(2);
}

void SetProvider(Provider provider)
{
    std::lock_guard lock(ProviderMutex());
    CurrentProvider() = std::move(provider);
}

void SetForTesting(const QMap<QString, QString>& drives)
{
    SetProvider([drives] { return drives; });
}

} // namespace Platform::MappedDrives
