// The underway page's local submissions: new render tasks from the 3ds Max
// scripts, model conversions, their progress reports, retry, cancel and
// error display.
#include <glog/logging.h>

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include "Common/fileutil.h"
#include "Common/sysutil.h"
#include "Common/task_queue.h"
#include "Common/thread_pool.h"
#include "Logic/transmit/file_list.h"
#include "Logic/transmit/task_uploader.h"
#include "Pages/underway_widget.h"
#include "Session/sessionRe.h"
#include "Widgets/message_dialog.h"
#include "application/application.h"

namespace {

// Local time without the year, such as "03-07 14:05:09": fit for display, not for ordering across
// years.
QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("MM-dd hh:mm:ss"));
}

// The "Name" of every camera of the render configuration, joined with ",".
QString cameraNames(const QString& renderConfig)
{
    // Text that is not a JSON object, or one without "Cameras", gives an empty result. A camera
    // without a name still takes its place: A, unnamed, B becomes "A,,B".
    const QVariantMap config = QJsonDocument::fromJson(renderConfig.toUtf8()).object().toVariantMap();
    QStringList names;
    for (const QVariant& camera : config.value(QStringLiteral("Cameras")).toList())
        names << camera.toMap().value(QStringLiteral("Name")).toString();
    return names.join(',');
}

qint64 sizeOf(const QString& path)
{
    // Stays 0 if fileSize writes nothing; its outcome is not passed on.
    qint64 size = 0;
    fileutil::fileSize(&size, path);
    return size;
}

// Kind 0 marks a local submission, which retry and cancel test for. The id goes into both halves
// because findEntry compares `task.taskId` while applyProgress compares `upload.taskId`.
UnderwayTaskEntry localEntry(const transmit::UploadEntry& upload)
{
    UnderwayTaskEntry entry;
    entry.kind = 0;
    entry.upload = upload;
    entry.task.taskId = upload.taskId;
    entry.task.sceneName = upload.sceneName;
    entry.task.cameraName = upload.cameras;
    return entry;
}

bool isFailure(const transmit::UploadEntry& upload)
{
    return upload.statusStyle().failed;
}

const char kSignInFirst[] = "请先登录Ostrick客户端";

// Signed out, the upload configuration can only be refused, and that after
// all its attempts: the submission fails at once instead, and a retry after
// the sign-in sends it.
bool refuseSignedOut(transmit::UploadEntry& upload)
{
    // -1 is the user id while signed out. True means the entry has been turned into a failure, and
    // the caller must list or update it instead of queueing it.
    if (SessionRe::instance()->userId() != -1)
        return false;
    LOG(WARNING) << "未登录, 任务未上传 " << upload.taskId << " " << upload.sceneName;
    upload.state = transmit::UploadState::UploadFailed;
    upload.progress = 0;
    upload.speed.clear();
    upload.error = kSignInFirst;
    return true;
}

} // namespace

// Makes the function through which a queued task reports. It captures the guard and not `this`,
// because a task can outlive the page; once `guard->page` is null, reports are dropped.
// `showErrors` is true for retries, whose failure opens a dialog, and false for first submissions,
// whose failure only changes the row.
transmit::UploadCallback UnderwayWidget::progressCallback(bool showErrors) const
{
    return [guard = guard, showErrors](const transmit::UploadEntry& report) {
        std::lock_guard lock(guard->mutex);
        UnderwayWidget* page = guard->page;
        if (!page)
            return;
        page->applyProgress(report);
        if (showErrors && isFailure(report)) {
            // The dialog cannot open right here, where the guard's mutex is held and the caller
            // may be a worker. Queued, it opens on the page's thread, and only the id travels: the
            // error is looked up again then.
            const QString id = QString::fromStdString(report.taskId);
            // Posted while the page is known alive; Qt drops it with the page.
            QMetaObject::invokeMethod(
                page, [page, id] { page->slotShowTaskErrorMessage(id); }, Qt::QueuedConnection);
        }
    };
}

// For a caller that has the page at hand; takes the lock applyProgress leaves to its callers.
void UnderwayWidget::onUploadProgress(const transmit::UploadEntry& report)
{
    std::lock_guard lock(guard->mutex);
    applyProgress(report);
}

// The caller must hold the guard's mutex. A report replaces the stored upload as a whole, so it
// has to carry every field, not just the changed ones. A report for an unknown id changes no row,
// which keeps a late report from bringing back a cancelled submission. An announced one leaves the
// local list.
void UnderwayWidget::applyProgress(const transmit::UploadEntry& report)
{
    const auto found = std::find_if(localList.begin(), localList.end(), [&](const UnderwayTaskEntry& entry) {
        return entry.upload.taskId == report.taskId;
    });
    if (found != localList.end()) {
        found->upload = report;
        if (report.state == transmit::UploadState::Announced) {
            // A copy, since erase_if moves elements while it compares, and a reference into
            // `found` could change under it.
            const std::string taskId = found->task.taskId;
            std::erase_if(localList, [&](const UnderwayTaskEntry& entry) { return entry.task.taskId == taskId; });
        }
    }
    emit sglRefresh();
}

// Lists a new submission and starts it on one of two routes: with `uploadMd5` the folder goes
// straight to the upload queue, otherwise it is packed first through the zip queue. The lock is
// held throughout, so a report from a task already running waits until the row is in the list.
void UnderwayWidget::slotSubmitNewRenderTask(const QString& cgFileName, const QString& tmpDir,
                                             const QString& renderConfig, const QString& appType, bool uploadMd5)
{
    LOG(WARNING) << "提交渲染任务 " << cgFileName.toStdString() << " " << tmpDir.toStdString();
    std::lock_guard lock(guard->mutex);
    const QString id = sysutil::uuid();
    transmit::UploadEntry upload;
    upload.taskId = id.toStdString();
    upload.sceneName = cgFileName.toStdString();
    upload.sceneFileSize = sizeOf(fileutil::joinPath({tmpDir, cgFileName}));
    upload.cameras = cameraNames(renderConfig).toStdString();
    upload.submitTime = now().toStdString();
    upload.packagePath = fileutil::joinPath({tmpDir, id + ".zip"}).toStdString();
    upload.packSource = (tmpDir + "/*").toStdString();
    upload.taskInfo = renderConfig.toStdString();
    upload.appType = appType.toStdString();
    if (uploadMd5) {
        upload.uploadMd5 = true;
        upload.uploadDir = tmpDir.toStdString();
        upload.state = transmit::UploadState::WaitingToUpload;
    }
    // Must run before the entry is copied into the list, as it writes the failure into `upload`.
    // `notAttempted` records that no task was ever made, so the later retry is treated as a first
    // try.
    const bool refused = refuseSignedOut(upload);
    upload.notAttempted = refused;
    localList.insert(localList.begin(), localEntry(upload));
    if (refused) {
        // After the reply to the plug-in: the dialog turns the event loop.
        QMetaObject::invokeMethod(
            this, [this, id] { slotShowTaskErrorMessage(id); }, Qt::QueuedConnection);
    } else if (uploadMd5) {
        auto task = std::make_shared<transmit::TaskUploader>(upload);
        task->callback = progressCallback(false);
        uploadQueue()->push(task);
    } else {
        auto task = std::make_shared<transmit::TaskZip>(upload);
        task->callback = progressCallback(false);
        zipQueue()->push(task);
    }
    emit sglRefresh();
}

// Makes a separate submission of each file, all by way of the zip queue. Rows go in at the front,
// so files a, b are listed as b, a.
void UnderwayWidget::submitModelConvertTask(const QStringList& modelFiles, const QString& targetVer)
{
    LOG(INFO) << "提交模型转换任务: " << modelFiles.join(' ').toStdString() << " => " << targetVer.toStdString();
    std::lock_guard lock(guard->mutex);
    for (const QString& file : modelFiles) {
        const QString id = sysutil::uuid();
        transmit::UploadEntry upload;
        upload.taskId = id.toStdString();
        // Each conversion gets a folder of its own in the system's temporary directory, named by
        // the id's first 8 characters: an id starting "1234abcd" gives "ostrick_1234abcd".
        upload.packagePath =
            fileutil::joinPath({QDir::tempPath(), QStringLiteral("ostrick_") + id.left(8), id + ".zip"}).toStdString();
        upload.sceneName = fileutil::baseName(file).toStdString();
        upload.sceneFileSize = sizeOf(file);
        // A conversion has no cameras; the field carries the target version as text for the row
        // instead.
        upload.cameras = (QStringLiteral("模型转换至") + targetVer).toStdString();
        upload.submitTime = now().toStdString();
        upload.packSource = file.toStdString();
        upload.modelTargetVersion = targetVer.toStdString();
        localList.insert(localList.begin(), localEntry(upload));
        auto task = std::make_shared<transmit::TaskZip>(upload);
        task->callback = progressCallback(false);
        zipQueue()->push(task);
    }
    emit sglRefresh();
}

// Returns a copy, so the caller can go on using it after the lock is released, even while a dialog
// is open and the lists change.
UnderwayTaskEntry UnderwayWidget::findEntry(const std::string& taskId)
{
    std::lock_guard lock(guard->mutex);
    return findEntryLocked(taskId);
}

// For callers that already hold the lock. Local submissions are searched first and win over a
// service task with the same id. An unknown id gives a default entry, recognisable by its empty
// id.
UnderwayTaskEntry UnderwayWidget::findEntryLocked(const std::string& taskId) const
{
    for (const auto* entries : {&localList, &cloudList}) {
        for (const UnderwayTaskEntry& entry : *entries) {
            if (entry.task.taskId == taskId)
                return entry;
        }
    }
    return {};
}

// Failed submissions do not count, so a list holding nothing but failures gives false, though
// listedCount still includes them.
bool UnderwayWidget::isUploading() const
{
    std::lock_guard lock(guard->mutex);
    return std::any_of(localList.begin(), localList.end(),
                       [](const UnderwayTaskEntry& entry) { return !isFailure(entry.upload); });
}

int UnderwayWidget::listedCount() const
{
    std::lock_guard lock(guard->mutex);
    return static_cast<int>(localList.size() + cloudList.size());
}

// Sends a local submission again from a copy of its entry. The row itself changes only when a
// report arrives through the callback, or at once when the retry is refused for being signed out.
void UnderwayWidget::slotUploadRetry(const QString& taskId)
{
    const UnderwayTaskEntry entry = findEntry(taskId.toStdString());
    if (entry.kind != 0 || entry.upload.taskId.empty() || entry.upload.taskId != taskId.toStdString())
        return; // no local submission has this id
    LOG(INFO) << "重新上传任务 " << entry.upload.sceneName << entry.upload.cameras;
    transmit::UploadEntry upload = entry.upload;
    // Still queued or running: the queues refuse it again, and its row stays.
    if (zipQueue()->contains(upload.taskId) || uploadQueue()->contains(upload.taskId))
        return;
    if (refuseSignedOut(upload)) {
        {
            // The lock covers only the update and is released before the dialog below, which waits
            // for the customer and would hold up every report meanwhile.
            std::lock_guard lock(guard->mutex);
            applyProgress(upload);
        }
        slotShowTaskErrorMessage(taskId);
        return;
    }
    // The tasks prove the temporary folder against its file list on a retry;
    // a submission never sent has none yet.
    if (!upload.notAttempted)
        upload.retryCount += 1;
    // From here on the submission counts as tried, so its next retry raises `retryCount`. A
    // refused retry returns earlier and keeps the flag.
    upload.notAttempted = false;
    if (upload.uploadMd5) {
        upload.state = transmit::UploadState::WaitingToUpload;
        auto task = std::make_shared<transmit::TaskUploader>(upload);
        task->callback = progressCallback(true);
        uploadQueue()->push(task);
    } else {
        auto task = std::make_shared<transmit::TaskZip>(upload);
        task->callback = progressCallback(true);
        zipQueue()->push(task);
    }
}

// Reads the entry afresh, as the call may have been queued a while ago. If the submission has
// since been retried or removed, its state is no longer a failure, and the mismatch is only
// logged.
void UnderwayWidget::slotShowTaskErrorMessage(const QString& taskId)
{
    const UnderwayTaskEntry entry = findEntry(taskId.toStdString());
    const QString error = QString::fromStdString(entry.upload.error);
    switch (entry.upload.state) {
    case transmit::UploadState::PackFailed:
        MessageDialog::showError(QStringLiteral("压缩失败"), error, QString());
        break;
    case transmit::UploadState::UploadFailed:
        MessageDialog::showError(QStringLiteral("上传失败"), error, QString());
        break;
    default:
        LOG(ERROR) << "任务状态不正确 " << entry.upload.state;
    }
}

void UnderwayWidget::slotCancelTask(const QString& taskId)
{
    const UnderwayTaskEntry entry = findEntry(taskId.toStdString());
    if (entry.kind != 0)
        cancelServiceTask(taskId, entry);
    else
        cancelLocalSubmission(taskId, entry);
}

void UnderwayWidget::cancelServiceTask(const QString& taskId, const UnderwayTaskEntry& entry)
{
    QString note;
    // The note tells what cancelling means for this renderer. A type without a note ends here with
    // a warning, before any question is asked.
    switch (entry.task.renderType) {
    case pb::MaxVRay:
        note = QStringLiteral("VR渲染器取消后会正常降噪，并将结果将保存为tif格式。");
        break;
    case pb::MaxCorona:
        note = QStringLiteral("CR渲染器取消将会正常降噪，稍等即可渲染完成。");
        break;
    case pb::ModelConvertMax:
        note = QStringLiteral("当前任务正在模型转换中，取消后仍然会计费。");
        break;
    default:
        LOG(ERROR) << "任务类型不正确 " << entry.task.renderType;
        MessageDialog::showWarning(QStringLiteral("取消失败"),
                                   QStringLiteral("任务类型不正确 ") + QString::number(entry.task.renderType),
                                   QString());
        return;
    }
    if (!QuestionDialog::ask(QStringLiteral("确定要取消任务？"), QStringLiteral("任务正在渲染中，确认要取消任务吗？"),
                             note))
        return;
    // The question turned the event loop, so the task may have changed meanwhile. The id is looked
    // up again, and a different kind stops the cancel.
    if (findEntry(taskId.toStdString()).kind != entry.kind) {
        MessageDialog::showWarning(QStringLiteral("取消失败"), QStringLiteral("任务状态已经改变，请重新取消任务。"),
                                   QString());
        return;
    }
    // The request runs on a pool thread so that the page stays responsive. It takes the guard and
    // a copy of the id, never `this`.
    ThreadPool::Pool::instance()->run([guard = guard, taskId] {
        QString errorText;
        const bool cancelled = SessionRe::instance()->cancelTask(taskId, &errorText);
        // Locked only after the request returns, so reports are not held up by the network. The
        // lock then keeps the page from going between the check and the post.
        std::lock_guard lock(guard->mutex);
        if (!guard->page)
            return;
        QMetaObject::invokeMethod(
            guard->page,
            [cancelled, errorText] {
                // A refusal shows the service's text and changes nothing. On success the row is
                // not removed here, as the task still has to end; the assets are synchronised
                // instead.
                if (!cancelled) {
                    MessageDialog::showWarning(QStringLiteral("取消失败"), errorText, QString());
                    return;
                }
                if (Application* application = Application::instance())
                    application->slotSyncAssets();
                MessageDialog::showInfo(QStringLiteral("取消成功"),
                                        QStringLiteral("任务已经取消，请耐心等待任务结束。"), QString());
            },
            Qt::QueuedConnection);
    });
}

void UnderwayWidget::cancelLocalSubmission(const QString& taskId, const UnderwayTaskEntry& entry)
{
    if (!QuestionDialog::ask(QStringLiteral("确定要取消任务？"), QString(),
                             QStringLiteral("任务正在提交中，确定要取消任务吗？")))
        return;
    // While the question was open the upload may have been announced and the row dropped from the
    // local list, so the kind is compared again before anything is stopped.
    if (findEntry(taskId.toStdString()).kind != entry.kind) {
        MessageDialog::showWarning(QStringLiteral("取消失败"), QStringLiteral("任务状态已经改变，请重新取消任务。"),
                                   QString());
        return;
    }
    const std::string id = taskId.toStdString();
    // The id may be in either queue, so both are told. The row is erased afterwards, and a report
    // still on its way then finds nothing to update.
    zipQueue()->cancel(id);
    uploadQueue()->cancel(id);
    {
        std::lock_guard lock(guard->mutex);
        std::erase_if(localList, [&](const UnderwayTaskEntry& local) { return local.task.taskId == id; });
        emit sglRefresh();
    }
    // An entry that was gone already names no folder.
    if (entry.upload.packagePath.empty())
        return;
    // The folder came from a local peer: only the folder the local RPC server
    // accepted (or a conversion's own) goes, as after an upload.
    const bool removed = transmit::removeTemporaryFolder(entry.upload);
    LOG(INFO) << "删除缓存文件夹 " << transmit::temporaryFolder(entry.upload).toStdString() << " " << (removed ? 1 : 0);
}
