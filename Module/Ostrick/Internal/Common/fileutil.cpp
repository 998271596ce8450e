#include "Common/fileutil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <glog/logging.h>

#include <Utils/FileSystem.h>

namespace fileutil {

QString joinPath(const QStringList& parts)
{
    if (parts.isEmpty())
        return {};
    QString first = parts.first();
    first.replace('\\', '/');
    if (first.endsWith('/'))
        first.chop(1);
    QString joined = first + '/';
    for (int i = 1; i < parts.size(); ++i) {
        QString part = parts[i];
        if (part.isEmpty())
            continue;
        part.replace('\\', '/');
        if (part.startsWith('/'))
            part.remove(0, 1);
        if (part.endsWith('/'))
            part.chop(1);
        joined += part;
        if (i != parts.size() - 1)
            joined += '/';
    }
    return joined;
}

QString dirPath(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString baseName(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

bool fileSize(qint64* size, const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    *size = info.size();
    return true;
}

bool fileMd5(QString* md5, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray buffer(20480, Qt::Uninitialized);
    for (;;) {
        const qint64 count = file.read(buffer.data(), buffer.size());
        // A read error is no end of file: the digest of part of the file
        // would go out as the package's checksum.
        if (count < 0)
            return false;
        if (count == 0)
            break;
        hash.addData(buffer.constData(), static_cast<int>(count));
    }
    file.close();
    *md5 = QString::fromLatin1(hash.result().toHex());
    return true;
}

bool mkpath(const QString& path)
{
    return QDir().mkpath(path);
}

bool remove(const QString& path)
{
    if (path.size() < 4)
        return false;
    const QFileInfo info(path);
    // A link goes as a link, even one that points to a folder.
    if (info.isSymLink() || info.isFile())
        return QFile::remove(path);
    // The folder may be one a local peer handed over: removed from folder
    // descriptors, so a sub-folder swapped for a link meanwhile takes the
    // removal nowhere else.
    if (info.isDir()) {
        const auto removed = FileSystem::RemoveDir(path);
        if (!removed)
            LOG(WARNING) << "删除文件夹失败 " << removed.error().toStdString();
        return removed.has_value();
    }
    return false;
}

bool copyFile(const QString& source, const QString& target, QString* error)
{
    const QFileInfo at(target);
    if ((at.exists() || at.isSymLink()) && !remove(target))
        return false;
    mkpath(dirPath(target));
    QFile file(source);
    if (!file.copy(target)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void walkDir(const QString& root, const std::function<bool(const QFileInfo&)>& visitor)
{
    // The root itself may be a link (a save folder the user picked); below
    // it the walk goes from folder descriptors and follows nothing out.
    const QString resolved = QFileInfo(root).canonicalFilePath();
    if (resolved.isEmpty())
        return;
    const QString shown = root.endsWith('/') ? root : root + '/';
    FileSystem::WalkOptions options;
    options.hidden = false;
    options.ignoreCase = true;
    const auto walked = FileSystem::Walk(
        resolved,
        [&](const FileSystem::WalkedFile& file) -> std::expected<FileSystem::WalkStep, QString> {
            return visitor(QFileInfo(shown + file.relative)) ? FileSystem::WalkStep::Next
                                                             : FileSystem::WalkStep::LeaveFolder;
        },
        options);
    if (!walked)
        LOG(WARNING) << "遍历文件夹失败 " << walked.error().toStdString();
}

} // namespace fileutil
