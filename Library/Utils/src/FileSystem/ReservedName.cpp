/*
 * Claims a free file name by creating an empty file under it, and removes that file again if
 * nothing has taken its place. Reserve tries the wanted name, then those from NumberedName, and
 * keeps the new file's device and inode in the object it returns. The destructor compares them
 * with what the path then names. No descriptor stays open in between.
 */
#include "Utils/ReservedName.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

// Far more copies than anyone keeps of one name; past it the download fails
// rather than search on.
constexpr int kLastNumber = 9999;

} // namespace

// The mark goes before the last dot: with 2, "a.tar.gz" becomes "a.tar(2).gz", "notes" becomes
// "notes(2)" and ".profile" becomes "(2).profile".
QString NumberedName(const QString& name, int number)
{
    const QString mark = QStringLiteral("(%1)").arg(number);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name + mark;
    return name.left(dot) + mark + name.mid(dot);
}

std::expected<ReservedName::Type, QString> ReservedName::Reserve(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
    const QString name = path.mid(slash + 1);
    if (name.isEmpty())
        return std::unexpected(QStringLiteral("下载路径没有文件名: %1").arg(path));
    if (!QDir().mkpath(folder))
        return std::unexpected(QStringLiteral("创建文件夹失败: %1").arg(folder));
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // Number 1 stands for the unmarked name, so the first marked one is "(2)".
    for (int number = 1; number <= kLastNumber; ++number) {
        const QString candidate = base + (number == 1 ? name : NumberedName(name, number));
        const QByteArray encoded = QFile::encodeName(candidate);
        int fd = -1;
        do {
            // O_EXCL makes testing and taking the name one step, so two callers cannot both get
            // it; an existing link, even a dangling one, counts as taken.
            fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::unexpected(
                QStringLiteral("创建文件失败 %1: %2").arg(candidate, QString::fromLocal8Bit(std::strerror(errno))));
        }
        struct stat st {};
        const int statted = ::fstat(fd, &st);
        ::close(fd);
        // No object exists yet to clean up, so the new file is removed here.
        if (statted != 0) {
            ::unlink(encoded.constData());
            return std::unexpected(QStringLiteral("创建文件失败 %1").arg(candidate));
        }
        return Type(new ReservedName(candidate, quint64(st.st_dev), quint64(st.st_ino)));
    }
    return std::unexpected(QStringLiteral("没有可用的文件名: %1").arg(path));
}

ReservedName::ReservedName(const QString& path, quint64 device, quint64 inode)
    : path_(path)
    , device_(device)
    , inode_(inode)
{
}

ReservedName::~ReservedName()
{
    // Only our own empty file: a finished download was renamed over it and
    // is another file.
    const QByteArray encoded = QFile::encodeName(path_);
    struct stat st {};
    // lstat judges a link at the path as itself, and the size test spares a file that was written
    // in place.
    if (::lstat(encoded.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
        quint64(st.st_dev) == device_ && quint64(st.st_ino) == inode_)
        ::unlink(encoded.constData());
}

} // namespace FileSystem
