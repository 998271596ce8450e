#pragma once
// The second half of a result transfer on the unzip queue: unpacks the
// package into the result folder, deletes it, records which files the task
// produced and opens the folder when the customer wants that.
#include <atomic>
#include <memory>
#include <string>

#include <QStringList>

#include "Common/task_queue.h"
#include "Common/zipper.h"
#include "Logic/transmit/task_downloader.h"

namespace transmit {

class TaskUnzip : public TaskQueue::Task {
public:
    explicit TaskUnzip(std::string taskId);

    std::string id() override;
    void exec() override;
    // Kills a running 7-Zip; before exec() nothing.
    void cancel() override;

    std::atomic<std::shared_ptr<Zipper>> zipper;
    std::string taskId;
    std::string sceneName;
    std::string cameraName;
    std::string packagePath;
    DownloadCallback callback;
    QStringList filesBefore;

private:
    void recordBeforeUnzip(const QString& resultDir);
    // Files new since recordBeforeUnzip, relative to the result folder.
    QStringList taskResultFiles(const QString& resultDir);
};

} // namespace transmit
