/*
 * Tests a folder by really creating an empty file in it, then closing and deleting that file; when
 * the system refuses, its cause becomes the error text.
 */
#include "Common/writable_folder.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace writableFolder {

std::expected<void, QString> check(const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    // isDir() follows symbolic links, so a link to a folder passes.
    if (!QFileInfo(folder).isDir())
        return std::unexpected(QStringLiteral("文件夹不存在: %1").arg(shown));
    // A fresh name, made exclusively: nothing of the user's is touched.
    const QString probe =
        QDir(folder).filePath(QStringLiteral(".ostrick-probe-") + QUuid::createUuid().toString(QUuid::Id128));
    const QByteArray path = QFile::encodeName(probe);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Saved at once, since building the message could change errno before strerror reads it.
        const int cause = errno;
        return std::unexpected(
            QStringLiteral("无法写入文件夹 %1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(cause))));
    }
    ::close(fd);
    ::unlink(path.constData());
    return {};
}

} // namespace writableFolder
