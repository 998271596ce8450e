/*
 * Checks that every folder from just below a root down to a given folder belongs to the effective
 * user and is not writable by others. CheckBelow first compares the two paths as text through
 * NamesBelow, then opens the root and goes down one name at a time, each opened relative to the
 * descriptor of the one before. So the owner and mode come from the folder actually opened, not
 * from a second lookup of its path. The root is only opened; its own owner and mode are not looked
 * at. The first failure ends the walk.
 */
#include "Utils/FolderOwner.h"

#include "FileSystem/Fd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderOwner {

namespace {

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The names from `root` down to `folder`; empty when `folder` is not below it.
QStringList NamesBelow(const QString& root, const QString& folder)
{
    for (const QString& base : {root, QFileInfo(root).canonicalFilePath()}) {
        // canonicalFilePath is empty for a root that does not exist; as a base it would become "/"
        // and match any absolute path.
        if (base.isEmpty())
            continue;
        // The closing slash keeps "/data/ab" from counting as below "/data/a"; "/data/a/x/y" gives
        // "x" and "y".
        const QString prefix = base.endsWith('/') ? base : base + '/';
        if (folder.size() > prefix.size() && folder.startsWith(prefix))
            return folder.mid(prefix.size()).split('/', Qt::SkipEmptyParts);
    }
    return {};
}

// Why the entry `name` in the open folder `parent` could not be opened as a
// folder.
QString WhyNotOpened(int parent, const QByteArray& name, const QString& path, int error)
{
    struct stat entry {};
    if (::fstatat(parent, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(entry.st_mode))
            return QStringLiteral("%1 是链接").arg(path);
        if (!S_ISDIR(entry.st_mode))
            return QStringLiteral("%1 不是文件夹").arg(path);
    }
    if (error == ENOENT)
        return QStringLiteral("%1 不存在").arg(path);
    return QStringLiteral("无法打开 %1：%2").arg(path, SystemError(error));
}

} // namespace

std::expected<void, QString> CheckBelow(const QString& root, const QString& folder)
{
    if (!QDir::isAbsolutePath(root) || !QDir::isAbsolutePath(folder))
        return std::unexpected(QStringLiteral("%1 不是绝对路径").arg(folder));
    const QString cleanRoot = QDir::cleanPath(root);
    const QStringList names = NamesBelow(cleanRoot, QDir::cleanPath(folder));
    // The root itself yields no names, so it is refused too.
    if (names.isEmpty() || names.contains(QStringLiteral("..")))
        return std::unexpected(QStringLiteral("%1 不在 %2 之下").arg(folder, cleanRoot));

    FileSystem::Fd current(::open(QFile::encodeName(cleanRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.Get() < 0)
        return std::unexpected(QStringLiteral("无法打开 %1：%2").arg(cleanRoot, SystemError(errno)));
    const uid_t self = ::geteuid();
    // Empty for "/", so that the first step gives "/x" and not "//x".
    QString path = cleanRoot == "/" ? QString() : cleanRoot;
    for (const QString& name : names) {
        path += '/' + name;
        const QByteArray encoded = QFile::encodeName(name);
        // O_NOFOLLOW: a link on the way is refused, not followed; O_NONBLOCK:
        // a pipe put there never stalls the check.
        const int next =
            ::openat(current.Get(), encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (next < 0)
            return std::unexpected(WhyNotOpened(current.Get(), encoded, path, errno));
        // Moved on only after the failure branch, because WhyNotOpened looks the name up in the
        // parent's descriptor.
        current.Reset(next);
        struct stat info {};
        if (::fstat(current.Get(), &info) != 0)
            return std::unexpected(QStringLiteral("无法读取 %1：%2").arg(path, SystemError(errno)));
        if (info.st_uid != self)
            return std::unexpected(QStringLiteral("%1 属于其他用户（uid %2）").arg(path).arg(info.st_uid));
        // Only the bit for others counts: 0777 is refused, 0775 passes.
        if (info.st_mode & S_IWOTH)
            return std::unexpected(QStringLiteral("%1 其他用户可写").arg(path));
    }
    return {};
}

} // namespace FolderOwner
