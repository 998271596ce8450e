/*
 * Fetches one result package and passes it on for unpacking. exec refuses an unusable id or save
 * folder before a transfer starts, runs the downloader to its end and pushes a TaskUnzip only when
 * that succeeded; a failed step reports DownloadFailed and returns. One record is changed in place
 * and reported again at each step. cancel reaches the running transfer through the atomic
 * downloader pointer.
 */
#include "Logic/transmit/task_downloader.h"

#include <glog/logging.h>

#include <QFileInfo>

#include "Common/fileutil.h"
#include "Common/writable_folder.h"

#include "Logic/transmit/plain_name.h"
#include "Logic/transmit/task_unzip.h"

namespace transmit {

namespace {

// packagePath writes this prefix and isPackagePath looks for it, so after a change packages
// already on disk are no longer recognised.
const QString kPackagePrefix = QStringLiteral(".ostrick-package-");

} // namespace

QString packagePath(const QString& saveFolder, const std::string& taskId)
{
    return fileutil::joinPath({saveFolder, kPackagePrefix + QString::fromStdString(taskId)});
}

bool isPackagePath(const QString& path)
{
    return QFileInfo(path).fileName().startsWith(kPackagePrefix);
}

TaskDownloader::TaskDownloader(std::string taskId)
    : taskId(std::move(taskId))
{
}

std::string TaskDownloader::id()
{
    return taskId;
}

void TaskDownloader::exec()
{
    DownloadProgress record;
    record.taskId = taskId;
    record.state = DownloadState::Downloading;
    const auto report = [&] {
        if (callback)
            callback(record);
    };
    // The id names the package file: any other form could write elsewhere.
    if (!isPlainName(taskId)) {
        const std::string cause = notPlainNameError(taskId);
        LOG(WARNING) << "结果下载被拒绝: " << cause;
        record.progress = 100;
        record.error = downloadErrorTips + "\n\n错误代码:\n" + cause;
        record.state = DownloadState::DownloadFailed;
        report();
        return;
    }
    report();
    // A folder that takes no file fails every download the same way; its
    // cause is the customer's to mend, not the network's.
    const QString folder = fileutil::dirPath(QString::fromStdString(savePath));
    if (const auto writable = writableFolder::check(folder); !writable) {
        LOG(WARNING) << "结果下载失败, 下载目录无法写入: " << writable.error().toStdString();
        record.progress = 100;
        record.reason = QFileInfo(folder).isDir() ? "下载目录无法写入" : "下载目录不存在";
        record.error = saveFolderErrorTips + "\n\n错误代码:\n" + writable.error().toStdString();
        record.state = DownloadState::DownloadFailed;
        report();
        return;
    }

    auto running = std::make_shared<UrlDownloader>(url, savePath);
    // Holds references to locals of exec, while the downloader member keeps the object longer: it
    // may be called only until exec returns.
    running->onProgress = [&](int percent, const std::string& speed, const std::string& detail) {
        record.progress = percent;
        record.speed = speed;
        record.detail = detail;
        report();
    };
    // Stored before the transfer starts, so that cancel has something to stop.
    downloader.store(running);
    const bool done = running->exec();
    // A failure ends at 100 too; the state tells the outcome.
    record.progress = 100;
    if (!done) {
        record.error = downloadErrorTips + "\n\n错误代码:\n" + running->error();
        record.state = DownloadState::DownloadFailed;
        report();
        return;
    }
    // Reported before the push, since the unzip queue may start at once and its Unpacking report
    // has to come after this one.
    record.state = DownloadState::Downloaded;
    report();
    auto unzip = std::make_shared<TaskUnzip>(taskId);
    unzip->packagePath = savePath;
    unzip->sceneName = sceneName;
    unzip->cameraName = cameraName;
    unzip->callback = callback;
    unzipQueue()->push(unzip);
}

void TaskDownloader::cancel()
{
    if (auto running = downloader.load())
        running->cancel();
}

} // namespace transmit
