/*
 * Prepares and uploads a scene for analysis in the cloud. Exec writes a scene description and an
 * upload list into a time-named folder, then runs an UploadImpl on the same worker. The record's
 * status becomes 1 once both files are written, 2 when the upload is announced and 3 with a
 * message when a step fails; in between, the upload's callback copies its progress into the
 * record.
 */
#include "Analysis/CloudAnalysisImpl.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <glog/logging.h>

#include <Platform/Paths.h>
#include <Utils/FileSystem.h>

#include "Common/ModuleLife.h"
#include "Model/TaskFiles.h"
#include "Model/TaskUpload.h"
#include "Upload/UploadImpl.h"

namespace {

// The folder of a cloud analysis as the service knows it (Windows form).
QString WindowsFolder(qint64 seconds)
{
    // The "vendrel_" prefix matches the cache cleaner's pattern, so the folder is spared only
    // while a listed job names it.
    return QString("C:/ProgramData/Kestrune/projects/cloud-analysis/vendrel_%1").arg(seconds);
}

QVariantMap PathEntry(const QString& local)
{
    return {{"Local", local}, {"Server", Model::TaskFiles::CloudServerPath(local)}};
}

// Upload states: the task was announced, or the upload failed.
constexpr int kUploadAnnounced = 8;
constexpr int kUploadFailed = 7;

} // namespace

CloudAnalysisImpl::CloudAnalysisImpl(std::shared_ptr<Model::TaskAnalysis> task, Update update)
    : CancellableAnalysis(std::move(task), std::move(update))
{
}

void CloudAnalysisImpl::Exec()
{
    const QString dir = MakeFolder();
    // Working from a copy keeps the record unlocked during the file walks below.
    const Model::TaskAnalysis row = task->Snapshot();

    QVariantMap scene;
    scene.insert("ProjectId", row.renderEnvId);
    scene.insert("ProjectGroupId", row.projectGroupId);
    scene.insert("HardwareId", row.nodeType);
    scene.insert("CurrentRender", "CloudAnalysis");
    scene.insert("CgFileName", row.fileName);
    scene.insert("CgFilePath", row.cloudScenePath);
    scene.insert("AssetsDirs", row.assetDirs);
    scene.insert("Workspace", row.workspace);
    // One second past now, so the output folder differs from the one MakeFolder just named: made
    // at second 1000, it gets 1001, or 1002 if the clock has ticked since.
    scene.insert("RendOutputPath", WindowsFolder(QDateTime::currentSecsSinceEpoch() + 1));
    const auto info = FileSystem::WriteJsonFile(FileSystem::Join({dir, Model::TaskFiles::kTaskInfo}),
                                                QVariantMap{{"SceneInfo", scene}});
    if (!info) {
        LOG(ERROR) << "CloudAnalysisImpl::Exec " << row.id.toStdString() << " 写入taskInfo.json失败 "
                   << info.error().toStdString();
        UpdateStatus(3, QStringLiteral("写入文件失败 ") + info.error());
        return;
    }

    // Starts with the scene, which has its own list below, so an asset folder that contains it
    // does not list it again.
    QSet<QString> seen{row.cloudScenePath};
    QVariantList assets;
    for (const QString& assetDir : row.assetDirs) {
        const auto walked =
            FileSystem::TraverseDir(assetDir, [&](const QFileInfo& file) -> std::expected<void, QString> {
                const QString path = QString(file.absoluteFilePath()).replace('\\', '/');
                // Asset folders may overlap: with "D:/a" and "D:/a/tex" both given,
                // "D:/a/tex/x.png" is met twice and listed once.
                if (!seen.contains(path)) {
                    assets << PathEntry(path);
                    seen.insert(path);
                }
                return {};
            });
        // One asset folder that cannot be walked fails the whole job, before an upload list is
        // written.
        if (!walked) {
            UpdateStatus(3, QStringLiteral("读取文件失败 ") + walked.error());
            return;
        }
    }
    const QVariantMap upload{
        {"AssetsType", QStringList{"SceneFile", "AssetsFiles"}},
        {"SceneFile", QVariantList{PathEntry(row.cloudScenePath)}},
        {"AssetsFiles", assets},
    };
    const auto listed = FileSystem::WriteJsonFile(FileSystem::Join({dir, Model::TaskFiles::kUpload}), upload);
    if (!listed) {
        LOG(ERROR) << "CloudAnalysisImpl::Exec " << row.id.toStdString() << " 写入upload.json失败 "
                   << listed.error().toStdString();
        UpdateStatus(3, QStringLiteral("写入文件失败 ") + listed.error());
        return;
    }

    UpdateStatus(1, QString());
    Upload(dir, row.appType, row.id);
}

void CloudAnalysisImpl::Upload(const QString& dir, pb::AppType appType, const QString& key)
{
    auto upload = Model::TaskUpload::New(appType, dir, QString());
    {
        auto lock = upload->Lock();
        upload->taskId = key;
    }
    // Runs on this worker; the row follows the upload until it is announced.
    UploadImpl job(upload, [this](std::shared_ptr<Model::TaskUpload>& changed) {
        const Model::TaskUpload state = changed->Snapshot();
        if (state.status == kUploadAnnounced) {
            UpdateStatus(2, QString());
        } else if (state.status == kUploadFailed) {
            UpdateStatus(3, state.message);
        } else {
            {
                // Set under one lock, so a reader that takes it never sees the percent of one
                // report beside the size of another.
                auto lock = task->Lock();
                task->uploadPercent = state.percent;
                task->uploadTotalSize = state.totalSize;
                task->uploadCountText = state.countText;
                task->uploadSpeedText = state.speedText;
            }
            update(task);
        }
    });
    // The job's transfers end with the module, as the queue's jobs do.
    const auto& life = ModuleLife::Context();
    const auto ending = life->AddCancelHandler([&job] { job.Retire(); });
    job.Exec();
    // The handler refers to the local job, so it must be gone before this function returns.
    life->RemoveCancelHandler(ending);
}

// A folder delivered for this job is ignored, so GetResultDir keeps naming the one from
// MakeFolder.
void CloudAnalysisImpl::SetResultDir(QString) {}

QString CloudAnalysisImpl::GetResultDir() const
{
    // The worker writes the path while the cache cleaner may read it from another thread.
    std::lock_guard lock(folderMutex);
    return folder;
}

QString CloudAnalysisImpl::MakeFolder()
{
    const QString dir = Platform::Paths::FromWindows(WindowsFolder(QDateTime::currentSecsSinceEpoch()));
    {
        // Recorded before the folder is made, so it is not on disk without GetResultDir naming it.
        std::lock_guard lock(folderMutex);
        folder = dir;
    }
    // A folder that cannot be made shows up as a failed write of its files.
    QDir().mkpath(dir);
    return dir;
}
