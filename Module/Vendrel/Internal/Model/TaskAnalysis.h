#pragma once
// One scene analysis: local (the customer's DCC application analyses the
// scene), cloud (scene and assets analysed on the service) or a fetched cloud
// result. The page, the analyzer's job and its callback share one record.
//
// Locking: the analyzer's jobs write on worker threads and the page reads on
// the GUI thread. Writers take Lock() around each group of fields they change
// together (status with message; the four upload fields; cancelRequested);
// readers on another thread take Lock() for their reads or read a Snapshot().
// LoadTips takes the lock itself. Never call a member function of the record
// while holding its lock, and do no file or network work under it.
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

#include "Common/ModuleTables.h"
#include "Model/RecordLock.h"
#include "Model/RenderEnv.h"
#include "bs_proto.pb.h"
#include "pb.pb.h"

namespace Model {

struct TaskAnalysis {
    using Type = std::shared_ptr<TaskAnalysis>;

    pb::AppType appType = pb::APP_TYPE_MAX;
    QString scenePath;
    std::shared_ptr<RenderEnv> selection;
    QString id;
    QString fileName;
    int status = 0;
    qint64 createTime = 0;
    QString resultDir;
    QString summary;
    QString message;
    bool cancelRequested = false;
    bool isCloud = false;
    int renderEnvId = 0;
    QString cloudScenePath;
    QStringList assetDirs;
    int uploadPercent = 0;
    qint64 uploadTotalSize = 0;
    QString uploadCountText;
    QString uploadSpeedText;
    int nodeType = 0;
    int projectGroupId = 0;
    QString workspace;
    bool isSync = false;
    std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> taskInfo;
    bool dismissed = false;

    RecordLock guard;

    static Type New(pb::AppType appType, const QString& scenePath, std::shared_ptr<RenderEnv> selection);
    static Type NewCloud(pb::AppType appType, int renderEnvId, const QString& scenePath, const QStringList& assetDirs,
                         int nodeType, int projectGroupId, const QString& workspace);
    static Type NewSync(std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> task);

    // Reads tips.json of `resultDir` into status, summary and message; a clean
    // local result also gets the chosen environment written to taskInfo.json.
    void LoadTips(const QString& resultDir);

    // Colour and label of `status`.
    ::StatusStyle StatusStyle() const;

    std::unique_lock<std::mutex> Lock() const { return std::unique_lock<std::mutex>(guard.mutex); }
    // A copy of every field, taken under the lock.
    TaskAnalysis Snapshot() const;
};

} // namespace Model
