/*
 * Maps between storage keys and local paths as text only: no file is opened or looked up.
 * DownloadPath turns a key into a path under the chosen folder and refuses one that would leave
 * it, UploadKey goes the other way, and BatchTitle words the label for one or several files.
 */
#include "Widgets/S3Views/TransferPaths.h"

#include <QDir>
#include <QFileInfo>

namespace S3Views {

std::expected<QString, QString> DownloadPath(const QString& folder, const QString& prefix, const QString& key)
{
    const QString refused = "拒绝下载到所选文件夹之外: " + key;
    if (!key.startsWith(prefix))
        return std::unexpected(refused);
    const QString relative = key.mid(prefix.size());
    if (relative.isEmpty() || relative.startsWith('/') || relative.contains('\\'))
        return std::unexpected(refused);
    for (const QString& segment : relative.split('/')) {
        if (segment == "..")
            return std::unexpected(refused);
    }
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(root + "/" + relative);
    // Cleaning drops "." and empty segments, so key "p/." with prefix "p/" ends up as the root
    // itself, which is no file path and is refused here.
    if (!path.startsWith(root + "/"))
        return std::unexpected(refused);
    return path;
}

QString UploadKey(const QString& prefix, const QString& localFolder, const QString& file)
{
    QString relative;
    if (!localFolder.isEmpty())
        relative = QDir(localFolder).relativeFilePath(file);
    // A file beside the folder comes back as "../b.txt"; used as it is, that would carry the key
    // out of the prefix.
    if (relative.isEmpty() || relative == ".." || relative.startsWith("../") || QDir::isAbsolutePath(relative))
        relative = QFileInfo(file).fileName();
    return prefix + QDir::fromNativeSeparators(relative);
}

QString BatchTitle(const QString& verb, const QString& firstName, int count)
{
    if (count <= 1)
        return verb + " " + firstName;
    return QString("%1 %2 等 %3 个文件").arg(verb, firstName).arg(count);
}

} // namespace S3Views
