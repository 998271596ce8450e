#pragma once
// The first half of a result transfer on the download queue: fetches the
// task's result package into the save folder and hands it to a TaskUnzip on
// the unzip queue.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Common/task_queue.h"
#include "Common/url_downloader.h"
#include "Logic/transmit/common.h"

namespace transmit {

using DownloadCallback = std::function<void(const DownloadProgress&)>;

class TaskDownloader : public TaskQueue::Task {
public:
    explicit TaskDownloader(std::string taskId);

    std::string id() override;
    void exec() override;
    // Cancels a running download; before exec() nothing.
    void cancel() override;

    // Created by exec(); cancel() may read it from another thread.
    std::atomic<std::shared_ptr<UrlDownloader>> downloader;
    std::string taskId;
    std::string sceneName;
    std::string cameraName;
    std::string url;
    // The save folder joined with the task id (no extension).
    std::string savePath;
    DownloadCallback callback;
};

} // namespace transmit
