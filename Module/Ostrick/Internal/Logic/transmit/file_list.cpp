/*
 * Ties a submission's attempts together through its temporary folder: a first attempt stores a
 * JSON list of the files there, a later step reads the list back and looks for each file, and a
 * finished upload deletes the folder. Every path is derived from the entry's package path.
 * checkFileList does not ask isSubmissionFolder itself, so a caller has to ask it first;
 * removeTemporaryFolder does ask.
 */
#include "Logic/transmit/file_list.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <glog/logging.h>

#include "Common/fileutil.h"
#include "Common/sysutil.h"
#include "Logic/transmit/handover.h"

namespace transmit {

QString temporaryFolder(const UploadEntry& entry)
{
    // Backslashes are turned first, so that the folder matches the "/" form of Qt's absolute paths
    // when recordFileList cuts it off as a prefix.
    return fileutil::dirPath(QString::fromStdString(entry.packagePath).replace('\\', '/'));
}

QString fileListPath(const QString& folder)
{
    return fileutil::joinPath({folder, "maps", "clientRecord.json"});
}

void recordFileList(const QString& folder, const QString& listPath)
{
    LOG(INFO) << "记录temp文件夹下所有文件的大小 " << folder.toStdString();
    QJsonArray files;
    fileutil::walkDir(folder, [&](const QFileInfo& file) {
        // With folder "C:/t/a" the file "C:/t/a/maps/x.png" is listed as "/maps/x.png".
        files.append(QJsonObject{{"path", QString(file.absoluteFilePath()).remove(folder)}, {"size", file.size()}});
        return true;
    });
    QString error;
    // A "maps" or list file that is a link would carry the write out of the folder.
    if (QFileInfo(fileutil::dirPath(listPath)).isSymLink() || QFileInfo(listPath).isSymLink()) {
        LOG(ERROR) << "temp文件夹文件记录失败 "
                   << "文件列表的位置是链接: " << listPath.toStdString();
        return;
    }
    // A failed write is only logged: checkFileList still passes the first attempt, and a retry
    // that then finds no list fails.
    if (sysutil::writeFile(listPath, QJsonDocument(files).toJson(QJsonDocument::Indented), &error))
        LOG(INFO) << "记录完成 " << listPath.toStdString();
    else
        LOG(ERROR) << "temp文件夹文件记录失败 " << error.toStdString();
}

bool verifyFileList(const QString& folder, const QString& listPath)
{
    LOG(INFO) << "验证temp文件夹下文件是否完整 " << folder.toStdString();
    QString content;
    QString error;
    if (!sysutil::readFile(listPath, &error, &content)) {
        LOG(ERROR) << "读取文件失败 " << listPath.toStdString() << " " << error.toStdString();
        return false;
    }
    const QJsonArray files = QJsonDocument::fromJson(content.toUtf8()).array();
    // Stops at the first missing file. Existence is the whole test; the recorded size is not read.
    for (const QJsonValue file : files) {
        const QString path = fileutil::joinPath({folder, file["path"].toString()});
        if (!fileutil::exists(path)) {
            LOG(ERROR) << "验证失败 文件不存在 " << path.toStdString();
            return false;
        }
    }
    return true;
}

bool checkFileList(const UploadEntry& entry, bool afterPacking)
{
    if (entry.taskInfo.empty())
        return true;
    const QString folder = temporaryFolder(entry);
    const QString listPath = fileListPath(folder);
    const bool listed = fileutil::exists(listPath);
    if (!listed && entry.retryCount == 0) {
        recordFileList(folder, listPath);
        return true;
    }
    // The packing of a first attempt has just written the list, so its upload
    // finds one: that list is proved like a retry's, not taken for a stale one.
    if (listed && (entry.retryCount > 0 || afterPacking))
        return verifyFileList(folder, listPath);
    // Left over are a retry without a list, and a first attempt that finds a list although no
    // packing of its own came before.
    return false;
}

bool isSubmissionFolder(const UploadEntry& entry)
{
    // The upload folder matters only with uploadMd5 set; both sides are cleaned before comparing,
    // so "C:/t/a/" equals "C:/t/a".
    const QString folder = temporaryFolder(entry);
    // Files go up from (and the uploader's list goes into) the same folder.
    const bool sameUploadDir =
        !entry.uploadMd5 || QDir::cleanPath(QString::fromStdString(entry.uploadDir)) == QDir::cleanPath(folder);
    if (sameUploadDir && (isHandedOverFolder(folder) || isOwnConversionFolder(folder)))
        return true;
    LOG(WARNING) << "缓存文件夹不是提交时接受的文件夹: " << folder.toStdString();
    return false;
}

std::string foreignFolderError(const UploadEntry& entry)
{
    return "缓存文件夹已不是提交时的文件夹，需要重新在3dsMax中提交任务: " + temporaryFolder(entry).toStdString();
}

bool removeTemporaryFolder(const UploadEntry& entry)
{
    const QString folder = temporaryFolder(entry);
    if (!isSubmissionFolder(entry)) {
        LOG(WARNING) << "保留缓存文件夹: " << folder.toStdString();
        return false;
    }
    // Asked before the removal: isHandedOverFolder needs the folder on disk, so afterwards it
    // would answer false and the acceptance would never be forgotten.
    const bool handedOver = isHandedOverFolder(folder);
    const bool removed = fileutil::remove(folder);
    // After a failed removal the acceptance stays, so a later try can still pass
    // isSubmissionFolder.
    if (removed && handedOver)
        forgetHandedOverFolder(folder);
    return removed;
}

} // namespace transmit
