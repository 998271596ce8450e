/*
 * Runs one packing attempt: exec checks the folder and its file list, compresses the package, then
 * queues a TaskUploader that starts from a copy of the entry. Every change of state or progress is
 * written to entry first and then handed to the callback by report. cancel only sets a flag and
 * kills the running Zipper; exec tests the flag between its steps and returns there without
 * setting a failed state.
 */
#include "Logic/transmit/task_zip.h"

#include <glog/logging.h>

#include "Logic/settings.h"
#include "Logic/transmit/common.h"
#include "Logic/transmit/file_list.h"
#include "Logic/transmit/task_uploader.h"

namespace transmit {

TaskZip::TaskZip(UploadEntry entry)
    : entry(std::move(entry))
{
}

std::string TaskZip::id()
{
    return entry.taskId;
}

void TaskZip::cancel()
{
    // The flag first: the killed 7-Zip then ends the task silently.
    canceled = true;
    if (auto running = zipper.load())
        running->kill();
}

bool TaskZip::isCanceled()
{
    if (!canceled)
        return false;
    LOG(WARNING) << "任务已被取消 " << id();
    return true;
}

void TaskZip::report()
{
    if (callback)
        callback(entry);
}

void TaskZip::exec()
{
    if (isCanceled())
        return;
    entry.state = UploadState::Packing;
    entry.progress = 0;
    report();
    // The list and the package are written into the folder.
    if (!isSubmissionFolder(entry)) {
        entry.error = zipErrorTips + "\n\n错误代码：\n" + foreignFolderError(entry);
        entry.state = UploadState::PackFailed;
        report();
        return;
    }
    if (!checkFileList(entry)) {
        entry.error = zipErrorTips + "\n\n错误代码：\n需要重新在3dsMax中提交任务，文件已经丢失。";
        entry.state = UploadState::PackFailed;
        report();
        return;
    }
    auto running =
        std::make_shared<Zipper>(QString::fromStdString(entry.packagePath), QString::fromStdString(entry.packSource),
                                 LocalSettings::instance()->zipFormat());
    running->onProgress = [this](int percent) {
        entry.progress = percent;
        report();
    };
    zipper.store(running);
    // A cancel that came before the driver was published found nothing to kill.
    if (isCanceled())
        return;
    const bool packed = running->compress();
    // Not reported by itself: the 100 goes out with the next state, PackFailed or WaitingToUpload.
    entry.progress = 100;
    // Tested before the result, so that a compression ended by cancel is not reported as a packing
    // failure.
    if (isCanceled())
        return;
    if (!packed) {
        entry.error = zipErrorTips + "\n\n错误代码：\n" + running->errorString();
        entry.state = UploadState::PackFailed;
        report();
        return;
    }
    entry.state = UploadState::WaitingToUpload;
    report();
    if (isCanceled())
        return;
    auto upload = std::make_shared<TaskUploader>(entry);
    // Both fields must be set before push hands the task to the queue.
    upload->callback = callback;
    upload->afterPacking = true;
    uploadQueue()->push(upload);
}

} // namespace transmit
