/*
 * Reads drive mappings from the registry store and applies them to paths. Resolve lists the drives
 * afresh on each call, so a changed mapping takes effect at once.
 */
#include "Platform/MappedDrives.h"

#include "Platform/RegistryStore.h"

namespace Platform::MappedDrives {
namespace {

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
    RegistryStore network("HKEY_CURRENT_USER\\Network\\");
    QMap<QString, QString> drives;
    for (const QString& group : network.childGroups()) {
        const QString key = DriveKey(group);
        // Subkeys "z" and "Z:" both become "Z:"; the one listed later wins.
        if (!key.isEmpty())
            drives.insert(key, network.value(group + "/RemotePath").toString());
    }
    return drives;
}

QString Resolve(const QString& path)
{
    const QString drive = path.size() >= 2 && path.at(1) == ':' ? DriveKey(path.left(2)) : QString();
    if (drive.isEmpty())
        return path;
    const QString remote = List().value(drive);
    // An unmapped drive and one without a share both end here.
    if (remote.isEmpty())
        return path;
    return remote + path.mid(2);
}

} // namespace Platform::MappedDrives
