#include "Logic/transmit/handover.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <Utils/FolderOwner.h>

#include "Logic/settings.h"

namespace transmit {

namespace {

QMutex acceptedMutex;
QSet<QString>& accepted()
{
    static QSet<QString> folders;
    return folders;
}

// True when `resolved` (links resolved) lies below `root`, not on it.
bool isStrictlyInside(const QString& resolved, const QString& root)
{
    const QString resolvedRoot = QFileInfo(root).canonicalFilePath();
    if (resolvedRoot.isEmpty())
        return false;
    const QString prefix = resolvedRoot.endsWith('/') ? resolvedRoot : resolvedRoot + '/';
    return resolved.size() > prefix.size() && resolved.startsWith(prefix);
}

// The cleaned path when it names a real folder without a link anywhere on
// its way (resolving it changes nothing); else empty.
QString linkFreeFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QString cleaned = QDir::cleanPath(folder);
    const QFileInfo info(cleaned);
    if (info.isSymLink() || !info.isDir() || info.canonicalFilePath() != cleaned)
        return {};
    return cleaned;
}

} // namespace

std::expected<QString, QString> acceptHandedOverFolder(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::unexpected(QStringLiteral("not an absolute path"));
    const QFileInfo info(QDir::cleanPath(path));
    if (info.isSymLink())
        return std::unexpected(QStringLiteral("a link, not a folder"));
    const QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty() || !QFileInfo(resolved).isDir())
        return std::unexpected(QStringLiteral("no such folder"));
    // Taken below the first place whose way down to it is the user's own.
    QString refusal = QStringLiteral("not inside the cache folder or the system temporary folder");
    bool owned = false;
    for (const QString& root : {LocalSettings::instance()->cacheDir(), QDir::tempPath()}) {
        if (!isStrictlyInside(resolved, root))
            continue;
        const auto own = FolderOwner::CheckBelow(QFileInfo(root).canonicalFilePath(), resolved);
        if (own) {
            owned = true;
            break;
        }
        refusal = own.error();
    }
    if (!owned)
        return std::unexpected(refusal);
    QMutexLocker lock(&acceptedMutex);
    accepted().insert(resolved);
    return resolved;
}

bool isHandedOverFolder(const QString& folder)
{
    const QString cleaned = linkFreeFolder(folder);
    if (cleaned.isEmpty())
        return false;
    QMutexLocker lock(&acceptedMutex);
    return accepted().contains(cleaned);
}

void forgetHandedOverFolder(const QString& folder)
{
    QMutexLocker lock(&acceptedMutex);
    accepted().remove(QDir::cleanPath(folder));
}

bool isOwnConversionFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(QDir::cleanPath(folder));
    if (!info.fileName().startsWith(QStringLiteral("ostrick_")) || info.isSymLink())
        return false;
    if (info.exists() && !info.isDir())
        return false;
    // The temporary folder may itself be reached through a link of the
    // system's; only the last step must be no link.
    const QString temp = QFileInfo(QDir::tempPath()).canonicalFilePath();
    return !temp.isEmpty() && QFileInfo(info.path()).canonicalFilePath() == temp;
}

} // namespace transmit
