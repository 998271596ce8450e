#pragma once
// Upload of a submission on the upload queue: checks the temporary folder,
// gets the upload configuration from the service, stores the package (or the
// folder's files) in object storage, announces the upload and, once the
// service has accepted it, deletes the temporary folder.
#include <atomic>
#include <memory>
#include <string>

#include <QString>

#include "Common/oss_uploader.h"
#include "Common/task_queue.h"
#include "Logic/transmit/task_zip.h"

namespace transmit {

class TaskUploader : public TaskQueue::Task {
public:
    explicit TaskUploader(UploadEntry entry);

    std::string id() override;
    void exec() override;
    // Marks the task cancelled, then stops a running transfer.
    void cancel() override;

    std::atomic<std::shared_ptr<OssUploader>> uploader;
    UploadEntry entry;
    std::atomic<bool> canceled{false};
    UploadCallback callback;
    // Set by the TaskZip that checked the folder (and wrote or proved its
    // list) on this same attempt.
    bool afterPacking = false;

private:
    bool isCanceled();
    void report();
    // Reports the failure of a folder that is no longer the submission's own.
    void failForeignFolder();
    // The service's upload configuration for this submission.
    bool prepareUpload(QString* cloudTaskId, OssUploader::Config* config, QString* error);
};

} // namespace transmit
