#pragma once
// The first half of a result transfer on the download queue: fetches the
// task's result package into the save folder and hands it to a TaskUnzip on
// the unzip queue.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "Common/task_queue.h"
#include "Common/url_downloader.h"
#include "Logic/transmit/common.h"

namespace transmit {

using DownloadCallback = std::function<void(const DownloadProgress&)>;

// Where a task's result package waits for its unpacking: in the save folder,
// under a hidden name that no result takes ("<folder>/.ostrick-package-<id>").
// Without result sub-folders the package unpacks into that same folder, where
// a name equal to the task id would stand in the way of a top folder named
// by it. The id must be a plain name (isPlainName).
QString packagePath(const QString& saveFolder, const std::string& taskId);
// Whether the file is such a package, or the downloader's partial file of one.
bool isPackagePath(const QString& path);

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
    // Where the package goes: packagePath of the save folder and the task id.
    std::string savePath;
    DownloadCallback callback;
};

} // namespace transmit
