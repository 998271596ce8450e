/*
 * Builds the record of one task folder from its taskInfo.json and serves reads of it to other
 * threads. New fills the fields without locking, since no other thread has the record yet.
 * StatusStyle and Snapshot hold the lock just long enough to copy what they need.
 */
#include "Model/TaskUpload.h"

#include <QDateTime>
#include <QUuid>
#include <QVariantMap>

#include <glog/logging.h>

#include <Utils/FileSystem.h>

#include "Model/TaskFiles.h"

namespace Model {

namespace {

// Active entries of `list` whose `flag` converts to true.
int CountActive(const QVariant& list, const QString& flag)
{
    int count = 0;
    for (const QVariant& entry : list.toList()) {
        // Entries that are not maps are skipped, and a missing list counts 0. Three cameras with
        // isAct true, false and true give 2.
        if (entry.type() == QVariant::Map && entry.toMap().value(flag).toBool())
            ++count;
    }
    return count;
}

} // namespace

TaskUpload::Type TaskUpload::New(pb::AppType appType, const QString& tmpDir, const QString& cloneTaskId)
{
    auto record = std::make_shared<TaskUpload>();
    record->appType = appType;
    record->tmpDir = tmpDir;
    record->cloneTaskId = cloneTaskId;
    record->createTime = QDateTime::currentSecsSinceEpoch();
    record->taskId = QUuid::createUuid().toString().remove("{").remove("}");

    const auto json = FileSystem::ReadJsonFile(FileSystem::Join({tmpDir, TaskFiles::kTaskInfo}));
    if (!json) {
        LOG(ERROR) << "读取taskInfo.json失败 " << json.error().toStdString();
        // The caller still gets a record with its id, time and folder; sceneName and cameraSummary
        // stay empty.
        return record;
    }
    const QVariantMap top = json->toMap();
    record->sceneName = top.value("SceneInfo").toMap().value("CgFileName").toString();
    // Layers spell their flag "IsAct", cameras "isAct".
    const int count = appType == pb::APP_TYPE_MYA ? CountActive(top.value("RenderLayers"), "IsAct")
                                                  : CountActive(top.value("AllCameras"), "isAct");
    record->cameraSummary = QString("共%1个相机/层").arg(count);
    return record;
}

::StatusStyle TaskUpload::StatusStyle() const
{
    int current = 0;
    {
        auto lock = Lock();
        current = status;
    }
    return LookupStatusStyle(UploadStateStyles, current);
}

TaskUpload TaskUpload::Snapshot() const
{
    auto lock = Lock();
    // The copy is complete before `lock` is released.
    return *this;
}

} // namespace Model
