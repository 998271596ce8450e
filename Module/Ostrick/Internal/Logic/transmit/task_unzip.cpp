#include "Logic/transmit/task_unzip.h"

#include <QDir>
#include <QFileInfo>

#include "Common/fileutil.h"
#include "Common/sysutil.h"
#include "Logic/settings.h"
#include "Logic/transmit/plain_name.h"

namespace transmit {

namespace {

// Without result sub-folders the packages wait in the save folder, which is
// the result folder too (see packagePath); files named by the id of a
// transfer still queued ("<id>", "<id>.XXXXXX", as packages were once named)
// are not this task's results either.
bool isOtherTransfer(const QString& resultDir, const QFileInfo& file, const std::string& ownId)
{
    if (file.absolutePath() != QDir::cleanPath(resultDir))
        return false;
    const std::string id = file.fileName().section('.', 0, 0).toStdString();
    if (id.empty() || id == ownId)
        return false;
    return downloadQueue()->contains(id) || unzipQueue()->contains(id);
}

} // namespace

TaskUnzip::TaskUnzip(std::string taskId)
    : taskId(std::move(taskId))
{
}

std::string TaskUnzip::id()
{
    return taskId;
}

void TaskUnzip::exec()
{
    DownloadProgress record;
    record.taskId = taskId;
    record.state = DownloadState::Unpacking;
    const auto report = [&] {
        if (callback)
            callback(record);
    };

    // The id names the package and the result folder too: the downloader
    // refuses any other form, and so does an unpacking queued without one.
    if (!isPlainName(taskId)) {
        record.progress = 100;
        record.state = DownloadState::UnpackFailed;
        record.error = unzipErrorTips + "\n\n错误代码:\n" + notPlainNameError(taskId);
        report();
        return;
    }
    const QString packageFolder = fileutil::dirPath(QString::fromStdString(packagePath));
    const QString subFolder = LocalSettings::instance()->resultDirName(
        QString::fromStdString(taskId), QString::fromStdString(sceneName), QString::fromStdString(cameraName));
    const QString resultDir =
        subFolder.isEmpty() ? packageFolder + "/" : fileutil::joinPath({packageFolder, subFolder});

    auto running = std::make_shared<Zipper>(QString::fromStdString(packagePath), resultDir, "zip");
    // Without a sub-folder the results go into the save folder itself, which
    // holds other things: the package may add files there, never replace one
    // or place a hidden one.
    running->sharedFolder = subFolder.isEmpty();
    running->onProgress = [&](int percent) {
        record.progress = percent;
        report();
    };
    zipper.store(running);
    recordBeforeUnzip(resultDir);
    report();
    const bool done = running->extract();
    record.progress = 100;
    if (!done) {
        record.state = DownloadState::UnpackFailed;
        record.error = unzipErrorTips + "\n\n错误代码:\n" + running->errorString();
        report();
        return;
    }
    const QStringList files = taskResultFiles(resultDir);
    fileutil::remove(QString::fromStdString(packagePath));
    QString value = resultDir + ">";
    if (!files.isEmpty())
        value += files.join(">");
    LocalSettings::instance()->setTaskSavePath(QString::fromStdString(taskId), value);
    if (LocalSettings::instance()->autoOpenDir())
        sysutil::openLocalFile(resultDir);
    record.state = DownloadState::Unpacked;
    report();
}

void TaskUnzip::cancel()
{
    if (auto running = zipper.load())
        running->kill();
}

void TaskUnzip::recordBeforeUnzip(const QString& resultDir)
{
    fileutil::walkDir(resultDir, [&](const QFileInfo& info) {
        if (info.isFile() && !Zipper::isStagingPath(info.absoluteFilePath()) && !isPackagePath(info.absoluteFilePath()))
            filesBefore.append(info.absoluteFilePath());
        return true;
    });
}

QStringList TaskUnzip::taskResultFiles(const QString& resultDir)
{
    QStringList files;
    fileutil::walkDir(resultDir, [&](const QFileInfo& info) {
        const QString path = info.absoluteFilePath();
        if (info.isFile() && !filesBefore.contains(path) && !Zipper::isStagingPath(path) && !isPackagePath(path) &&
            !isOtherTransfer(resultDir, info, taskId))
            files.append(QString(path).remove(resultDir));
        return true;
    });
    return files;
}

} // namespace transmit
