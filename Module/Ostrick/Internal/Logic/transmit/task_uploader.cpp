/*
 * Uploads one submission and tells the service about it. exec goes through fixed steps: folder and
 * file list checks, the storage configuration from the session, the transfer, the completion
 * notice, then the removal of the temporary folder. entry is input and record at once: steps
 * change its state and error, and report hands it to callback. The canceled flag is asked between
 * steps, and a canceled task returns without a further report.
 */
#include "Logic/transmit/task_uploader.h"

#include <glog/logging.h>

#include "Common/fileutil.h"
#include "Common/sysutil.h"
#include "Logic/transmit/common.h"
#include "Logic/transmit/file_list.h"
#include "Session/sessionRe.h"
#include "application/application.h"

namespace transmit {

TaskUploader::TaskUploader(UploadEntry entry)
    : entry(std::move(entry))
{
}

std::string TaskUploader::id()
{
    return entry.taskId;
}

void TaskUploader::cancel()
{
    // The flag first: the stopped transfer then ends the task silently.
    canceled = true;
    // Null until exec has built the uploader; before that the flag alone ends the task.
    if (auto running = uploader.load())
        running->cancel();
}

bool TaskUploader::isCanceled()
{
    if (!canceled)
        return false;
    LOG(WARNING) << "任务已被取消 " << id();
    return true;
}

void TaskUploader::report()
{
    if (callback)
        callback(entry);
}

// Serves both folder checks in exec, the early one and the one right before the transfer, so they
// fail with the same text.
void TaskUploader::failForeignFolder()
{
    entry.error = uploadErrorTips + "\n\n错误代码：\n" + foreignFolderError(entry);
    entry.state = UploadState::UploadFailed;
    report();
}

bool TaskUploader::prepareUpload(QString* cloudTaskId, OssUploader::Config* config, QString* error)
{
    const QString package = QString::fromStdString(entry.packagePath);
    qint64 size = 0;
    QString md5;
    // With uploadMd5 set the package is not read here: a fresh uuid goes out as sourcePackageMd5
    // and the size stays 0. Otherwise both are taken from the file, and a failure of either ends
    // the preparation.
    if (entry.uploadMd5) {
        md5 = sysutil::uuid();
    } else {
        if (!fileutil::fileSize(&size, package)) {
            *error = QString("获取文件大小失败，请检查文件是否存在，或联系客服处理: %1").arg(package);
            return false;
        }
        if (!fileutil::fileMd5(&md5, package)) {
            *error = QString("文件MD5计算失败，请检查文件是否存在，或联系客服处理:  %1").arg(package);
            return false;
        }
    }
    SessionRe::TaskUploadParams params;
    params.sceneName = QString::fromStdString(entry.sceneName);
    params.appType = QString::fromStdString(entry.appType);
    params.taskInfoJson = QString::fromStdString(entry.taskInfo);
    params.sourcePackageMd5 = md5;
    params.sourcePackageSize = size;
    params.modelTargetVersion = QString::fromStdString(entry.modelTargetVersion);
    params.sceneFileSize = entry.sceneFileSize;
    const SessionRe::TaskUploadConfig reply = SessionRe::instance()->findTaskUploadConfig(params);
    // The outputs are filled only past this point; after a false return just *error has a meaning.
    if (!reply.ok) {
        *error = reply.error;
        return false;
    }
    *cloudTaskId = reply.taskId;
    config->ak = reply.ak;
    config->sk = reply.sk;
    config->bucket = reply.bucket;
    config->endpoint = reply.endpoint;
    config->region = reply.region;
    config->objectKey = reply.sourcePackageKey;
    config->localFile = package;
    config->disableSSL = reply.disableSsl;
    config->s3ForcePathStyle = reply.s3ForcePathStyle;
    config->uploadMd5 = entry.uploadMd5;
    config->uploadDir = QString::fromStdString(entry.uploadDir);
    return true;
}

void TaskUploader::exec()
{
    if (isCanceled())
        return;
    entry.progress = 0;
    entry.speed.clear();
    entry.state = UploadState::Uploading;
    report();
    // The list files are written into the folder (here and by the uploader).
    if (!isSubmissionFolder(entry)) {
        failForeignFolder();
        return;
    }
    // A first attempt that packed its own files finds the list already written; afterPacking has
    // it verified, where it would otherwise count as a failure.
    if (!checkFileList(entry, afterPacking)) {
        entry.error = uploadErrorTips + "\n\n错误代码：\n需要重新在3dsMax中提交任务，文件已经丢失。";
        entry.state = UploadState::UploadFailed;
        report();
        return;
    }
    QString cloudTaskId;
    OssUploader::Config config;
    QString error;
    if (!prepareUpload(&cloudTaskId, &config, &error)) {
        entry.state = UploadState::UploadFailed;
        // This cause is shown as it came, without uploadErrorTips in front.
        entry.error = error.toStdString();
        report();
        return;
    }
    if (isCanceled())
        return;
    auto running = std::make_shared<OssUploader>(config);
    running->onProgress = [this](int percent, const std::string& speed) {
        entry.state = UploadState::Uploading;
        entry.progress = percent;
        entry.speed = speed;
        report();
    };
    // Stores the uploader and then asks the flag, while cancel sets the flag and then loads the
    // uploader: whichever way the two threads interleave, one of them sees the other.
    uploader.store(running);
    // A cancel that came before the uploader was published found nothing to stop.
    if (isCanceled())
        return;
    // The configuration may have taken long: the folder is looked at again
    // right before the uploader writes its list into it.
    if (!isSubmissionFolder(entry)) {
        failForeignFolder();
        return;
    }
    const bool stored = running->exec();
    entry.progress = 100;
    entry.speed.clear();
    // Asked before stored is looked at, so that a transfer stopped by cancel is not reported as a
    // failed upload.
    if (isCanceled())
        return;
    if (!stored) {
        entry.error = uploadErrorTips + "\n\n错误代码：\n" + running->error();
        entry.state = UploadState::UploadFailed;
        report();
        return;
    }
    if (isCanceled())
        return;
    QString message;
    // A cancel from here on is no longer looked at: the notice goes out and its outcome is
    // reported.
    const bool announced = SessionRe::instance()->notifyTaskUploadCompleted(cloudTaskId, true, QString(), &message);
    entry.state = announced ? UploadState::Announced : UploadState::UploadFailed;
    // The message is copied in both outcomes, so an announced entry carries whatever text the call
    // left.
    entry.error = message.toStdString();
    report();
    if (!announced) {
        // The service never had this submission: the folder stays for the
        // offered retry (or goes with the customer's cancel).
        LOG(WARNING) << "上传通知失败, 保留缓存文件夹: " << temporaryFolder(entry).toStdString();
        return;
    }
    LOG(INFO) << "因上传成功同步一次资产";
    if (Application* application = Application::instance())
        application->slotSyncAssets();
    // Comes after the Announced report, so a folder that is kept or cannot be deleted is only
    // logged and leaves the outcome as it is.
    const bool removed = removeTemporaryFolder(entry);
    LOG(WARNING) << "任务上传完成, 删掉缓存文件夹: " << temporaryFolder(entry).toStdString() << " "
                 << (removed ? 1 : 0);
}

} // namespace transmit
