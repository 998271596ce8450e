#pragma once
// One task folder on its way to the service. The upload job writes its state
// and progress on its own thread; pages read them on the GUI thread.
//
// Locking: writers take Lock() around each group of fields they change
// together (status with message; the five progress fields); readers on
// another thread take Lock() for their reads or read a Snapshot(). Never call
// a member function of the record while holding its lock.
#include <QString>

#include <memory>
#include <mutex>

#include "Common/ModuleTables.h"
#include "Model/RecordLock.h"
#include "pb.pb.h"

namespace Model {

struct TaskUpload {
    using Type = std::shared_ptr<TaskUpload>;

    pb::AppType appType = pb::APP_TYPE_MAX;
    QString tmpDir;
    QString cloneTaskId;
    qint64 createTime = 0;
    QString taskId;
    int status = 0;
    QString sceneName;
    QString cameraSummary;
    int percent = 0;
    qint64 totalSize = 0;
    qint64 doneSize = 0;
    QString countText;
    QString speedText;
    bool cleaned = false;
    bool stopped = false;
    QString message;

    RecordLock guard;

    // A record of the folder `tmpDir`, with the scene name and the count of
    // active cameras (layers for Maya) read from its taskInfo.json.
    static Type New(pb::AppType appType, const QString& tmpDir, const QString& cloneTaskId);

    // Colour and label of `status`.
    ::StatusStyle StatusStyle() const;

    std::unique_lock<std::mutex> Lock() const { return std::unique_lock<std::mutex>(guard.mutex); }
    // A copy of every field, taken under the lock.
    TaskUpload Snapshot() const;
};

} // namespace Model
