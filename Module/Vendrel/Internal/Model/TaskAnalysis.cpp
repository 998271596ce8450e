/*
 * Creates analysis records and turns the tips file of a result folder into a status, a summary and
 * a rich-text message. The New functions fill a record nobody else holds yet, so they set its
 * fields without the lock. LoadTips copies what it needs under the lock, reads the files without
 * it, then publishes the verdict under the lock again. A local record without errors goes one step
 * further: its chosen environment is written to the task description, and a failure there
 * overrides the verdict already published.
 */
#include "Model/TaskAnalysis.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QUuid>
#include <QVariantMap>

#include <algorithm>
#include <expected>

#include <Utils/FileSystem.h>

#include "Model/TaskFiles.h"

namespace Model {

namespace {

const char kSceneInfo[] = "SceneInfo";

using Tips = QMap<QString, QStringList>;

QString FileNameOf(const QString& path)
{
    // Both separators are searched, because a path may be in Windows form: "D:\a/b.ma" gives
    // "b.ma". With neither present both searches give -1, and mid(0) returns the whole text.
    const int slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(slash + 1);
}

// Title to content of every entry of `list`; a later title replaces an earlier.
Tips CollectTips(const QVariant& list)
{
    // The map sorts by title, so tips are later numbered in title order, not in the order of the
    // file. A missing key arrives as an invalid variant, whose list is empty, and gives no tips.
    Tips tips;
    for (const QVariant& entry : list.toList()) {
        const QVariantMap item = entry.toMap();
        tips.insert(item.value("title").toString(), item.value("content").toStringList());
    }
    return tips;
}

// Entries numbered on from `number`; titles and lines come from a file and
// are escaped before they enter rich text.
QString TipsHtml(const Tips& tips, const QString& colour, int& number)
{
    QString html;
    for (auto it = tips.cbegin(); it != tips.cend(); ++it) {
        QStringList lines;
        for (const QString& line : it.value())
            lines << line.toHtmlEscaped();
        // One arg call with all four texts fills the markers in a single pass. Chained calls would
        // also replace a "%1" that happens to stand in a title or a line.
        html +=
            QString(
                "<html><span style = \"color:%1\">&nbsp;&nbsp;%2、%3</span></html><br>&nbsp;&nbsp;&nbsp;&nbsp;%4<br>")
                .arg(colour, QString::number(++number), it.key().toHtmlEscaped(),
                     lines.join("<br>&nbsp;&nbsp;&nbsp;&nbsp;"));
    }
    return html;
}

QString Summary(int errors, int warnings)
{
    if (errors > 0 && warnings > 0)
        return QString("<html>场景解析完成，存在<span style = \"color:red;\">%1个错误</span>和<span style = "
                       "\"color:#FD9705;\">%2个警告</span>，不支持提交。</html>")
            .arg(errors)
            .arg(warnings);
    if (errors > 0)
        return QString("<html>场景解析完成，存在<span style = \"color:red;\">%1个错误</span>，不支持提交。</html>")
            .arg(errors);
    return QString(
               "<html>场景解析完成，存在<span style = \"color:#FD9705;\">%1个警告</span>，可忽略警告直接提交。</html>")
        .arg(warnings);
}

// Writes the chosen environment into "SceneInfo" of taskInfo.json, keeping
// every other key.
std::expected<void, QString> RecordChoice(const QString& dir, const RenderEnv& choice)
{
    const QString path = FileSystem::Join({dir, TaskFiles::kTaskInfo});
    // A failed read returns before anything is written, so the file is not replaced by one holding
    // only these three keys.
    auto json = FileSystem::ReadJsonFile(path);
    if (!json)
        return std::unexpected(json.error());
    QVariantMap top = json->toMap();
    // value() returns a copy, so the changed map has to be inserted into `top` again before
    // writing.
    QVariantMap scene = top.value(kSceneInfo).toMap();
    scene.insert("ProjectId", choice.renderEnvId);
    scene.insert("ProjectGroupId", choice.projectGroupId);
    scene.insert("HardwareId", choice.nodeType);
    top.insert(kSceneInfo, scene);
    return FileSystem::WriteJsonFile(path, top);
}

} // namespace

TaskAnalysis::Type TaskAnalysis::New(pb::AppType appType, const QString& scenePath,
                                     std::shared_ptr<RenderEnv> selection)
{
    auto record = std::make_shared<TaskAnalysis>();
    record->appType = appType;
    record->scenePath = scenePath;
    record->selection = std::move(selection);
    record->id = QUuid::createUuid().toString();
    record->fileName = FileNameOf(scenePath);
    record->createTime = QDateTime::currentSecsSinceEpoch();
    return record;
}

TaskAnalysis::Type TaskAnalysis::NewCloud(pb::AppType appType, int renderEnvId, const QString& scenePath,
                                          const QStringList& assetDirs, int nodeType, int projectGroupId,
                                          const QString& workspace)
{
    auto record = std::make_shared<TaskAnalysis>();
    record->appType = appType;
    record->id = QUuid::createUuid().toString();
    record->fileName = FileNameOf(scenePath);
    record->createTime = QDateTime::currentSecsSinceEpoch();
    record->renderEnvId = renderEnvId;
    // A cloud record keeps its scene here; `scenePath` and `selection` stay empty.
    record->cloudScenePath = scenePath;
    record->assetDirs = assetDirs;
    record->nodeType = nodeType;
    record->projectGroupId = projectGroupId;
    record->workspace = workspace;
    record->isCloud = true;
    return record;
}

TaskAnalysis::Type TaskAnalysis::NewSync(std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> task)
{
    auto record = std::make_shared<TaskAnalysis>();
    record->isSync = true;
    record->status = 2;
    // Without a task the caller still gets a usable record, with an empty id and status 2, instead
    // of a null pointer.
    if (!task)
        return record;
    record->appType = task->app_type();
    record->id = QString::fromUtf8(task->task_id().c_str());
    record->fileName = QString::fromUtf8(task->scene_name().c_str());
    record->createTime = task->create_time();
    record->taskInfo = task;
    // FetchFolder returns only a folder that holds the lock file. While there is none, the tips
    // are not read and the status stays 2.
    const QString folder = TaskFiles::FetchFolder(QString::fromUtf8(task->save_dir().c_str()), record->id);
    // The fetch job leaves "lock" once the result is unpacked.
    if (!folder.isEmpty() && QFileInfo(FileSystem::Join({folder, TaskFiles::kLock})).isFile())
        record->LoadTips(folder);
    return record;
}

void TaskAnalysis::LoadTips(const QString& dir)
{
    std::shared_ptr<RenderEnv> choice;
    bool fetched = false;
    {
        // The mutex is not recursive, and `fail` below takes it too, so each locked block must end
        // before `fail` is called. The copied pointer keeps the choice alive after the lock is
        // released.
        auto lock = Lock();
        resultDir = dir;
        summary.clear();
        message.clear();
        choice = selection;
        fetched = isSync;
    }
    // `message` is rich text: an error naming a folder shows the name as is.
    auto fail = [this](const QString& text) {
        auto lock = Lock();
        status = 3;
        message = text.toHtmlEscaped();
    };

    const auto json = FileSystem::ReadJsonFile(FileSystem::Join({dir, TaskFiles::kTips}));
    if (!json) {
        fail(json.error());
        return;
    }
    const QVariantMap top = json->toMap();
    const Tips warnings = CollectTips(top.value("warning"));
    const Tips errors = CollectTips(top.value("error"));
    // Errors outrank warnings: 2 errors and 5 warnings give 3, warnings alone give 4, neither
    // gives 6.
    const int newStatus = !errors.isEmpty() ? 3 : (!warnings.isEmpty() ? 4 : 6);
    // Passed by reference through both calls, so the numbering runs on: after 2 errors the first
    // warning is number 3.
    int number = 0;
    QString html = TipsHtml(errors, "red", number);
    html += TipsHtml(warnings, "#FD9705", number);
    {
        auto lock = Lock();
        status = newStatus;
        summary = Summary(errors.size(), warnings.size());
        message = html;
    }
    // With errors the environment is not written, and a fetched result carries no local choice to
    // write.
    if (newStatus == 3 || fetched)
        return;
    if (!choice) {
        // A local record without a choice has nothing to write: fail it.
        fail(QStringLiteral("未选择渲染环境，无法写入taskInfo.json"));
        return;
    }
    // This is file work, so it runs after the lock is released; readers may already have seen 4 or
    // 6. A failed write then changes the status to 3 and replaces the tips in `message` with its
    // own text.
    const auto written = RecordChoice(dir, *choice);
    if (!written)
        fail(written.error());
}

::StatusStyle TaskAnalysis::StatusStyle() const
{
    int current = 0;
    {
        auto lock = Lock();
        current = status;
    }
    return LookupStatusStyle(AnalysisStateStyles, current);
}

TaskAnalysis TaskAnalysis::Snapshot() const
{
    // The returned copy is built before the lock is released, so its fields belong together.
    // Pointer fields are copied as pointers: the snapshot shares the objects behind them with the
    // record.
    auto lock = Lock();
    return *this;
}

} // namespace Model
