/*
 * Takes one upload job through numbered states: 1 fetches the configuration, 2 (a clone) or 3 (an
 * own scene) prepares the folder, 4 lists the files, 5 uploads, 6 announces; 8 means done and 7
 * failed. Run chains the steps and ends at the first failure; what a step learns stays in members
 * for later steps, so their order is fixed. Stop, Clean and Retire set a flag under the row's lock
 * and then cancel the context, and ShouldEnd and WriteRow judge by both. Apart from those flags,
 * the job changes its row only through WriteRow.
 */
#include "Upload/UploadImpl.h"

#include <QJsonDocument>
#include <QVariantMap>

#include <exception>

#include <glog/logging.h>

#include <Platform/MappedDrives.h>
#include <Utils/FileSystem.h>
#include <Utils/Sync/GlobalSpeedCalculator.h>

#include "Common/ModuleLife.h"
#include "Common/TaskFolders.h"
#include "Common/VendrelTiming.h"
#include "Model/TaskFiles.h"
#include "Session/Session.h"
#include "Upload/TransferFailure.h"
#include "Upload/UploadJson.h"

namespace {

// Attempts of each service loop.
constexpr int kServiceAttempts = 30;

// As a step's error this goes to UpdateStatus(7): a stopped or cleaned row ends in state 7 with
// this text, while WriteRow keeps it off a row that a later job owns.
const char kCancelled[] = "Cancelled";

std::string Text(const QString& text)
{
    return text.toStdString();
}

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// realPath and suffix stay out of the record: it shows the path as listed even when the file was
// opened through a drive mapping.
QVariantMap UploadImpl::FileInfo::ToVariantMap() const
{
    return {{"name", name}, {"path", path}, {"sign", sign}, {"size", static_cast<qlonglong>(size)}};
}

UploadImpl::UploadImpl(std::shared_ptr<Model::TaskUpload> row, Update update)
    : context(Sync::Context::New(nullptr))
    , task(std::move(row))
    , onUpdate(std::move(update))
{
    {
        // Copied under the lock so that the steps can read these fields later without taking it.
        auto lock = task->Lock();
        taskId = task->taskId;
        tmpDir = task->tmpDir;
        cloneTaskId = task->cloneTaskId;
        sceneName = task->sceneName;
        appType = task->appType;
    }
    // The drives of the customer's session: a worker may not see a file
    // under its drive letter.
    const QMap<QString, QString> drives = Platform::MappedDrives::List();
    // The mappings are taken once, when the job is built; GetFileInfo falls back on them when a
    // listed path is not a file as it stands.
    for (auto it = drives.cbegin(); it != drives.cend(); ++it) {
        LOG(INFO) << "磁盘映射 " << Text(it.key()) << " => " << Text(it.value());
        driveMap.insert(it.key(), it.value());
    }
}

UploadImpl::~UploadImpl() = default;

void UploadImpl::Exec()
{
    try {
        Run();
        // Leaving here keeps a normal end away from the state 7 below, which both handlers fall
        // through to.
        return;
    } catch (const std::exception& e) {
        LOG(ERROR) << Text(taskId) << " 上传任务异常 " << e.what();
    } catch (...) {
        LOG(ERROR) << Text(taskId) << " 上传任务异常";
    }
    // A row left in a running state would never move again.
    UpdateStatus(7, QStringLiteral("出现临时异常，请重新上传。"));
}

void UploadImpl::Run()
{
    LOG(INFO) << "UploadImpl::Exec " << Text(taskId) << " " << Text(sceneName) << " CloneFrom:" << Text(cloneTaskId);
    // Each step: the flag check, its log line, its state, the work; a
    // failure ends the job in state 7 with the step's text.
    const auto step = [this](int state, const char* line, bool resetProgress,
                             const std::function<std::expected<void, QString>()>& work) {
        // A stop seen between steps ends the job without a status write, so the row keeps the
        // state of the last step begun. A stop that the work itself reports as an error goes
        // through state 7 instead.
        if (ShouldEnd())
            return false;
        LOG(INFO) << Text(taskId) << line;
        // ResetProgress does not notify; the UpdateStatus after it publishes the zeroed figures
        // along with the new state.
        if (resetProgress)
            ResetProgress();
        UpdateStatus(state, QString());
        const auto done = work();
        if (!done)
            UpdateStatus(7, done.error());
        return done.has_value();
    };

    // Has to come first: it fills auth, the bucket and the key prefixes that the storage steps
    // use.
    if (!step(1, " 开始获取上传配置", false, [this] { return FindUploadConfig(); }))
        return;
    if (!cloneTaskId.isEmpty()) {
        const std::string line = " 是克隆任务 开始下载原任务JSON " + Text(cloneTaskId);
        // The prefix is read from the clientRecord.json that the download has just brought, and
        // before ListUploadFiles overwrites that file. A clone has no compression step.
        const bool fetched = step(2, line.c_str(), false, [this]() -> std::expected<void, QString> {
            if (auto done = DownloadOriginTaskJson(); !done)
                return done;
            return TakeOriginResourcePrefix();
        });
        if (!fetched)
            return;
    } else if (!step(3, " 开始压缩场景文件", true, [this] { return CompressSceneFile(); })) {
        return;
    }
    std::list<std::shared_ptr<S3::UploadObject>> list;
    const bool listed = step(4, " 开始计算需要上传的文件", false, [this, &list]() -> std::expected<void, QString> {
        auto files = ListUploadFiles();
        if (!files)
            return std::unexpected(files.error());
        list = std::move(*files);
        return {};
    });
    if (!listed)
        return;
    if (!step(5, " 开始上传", true, [this, &list] { return Upload(list); }))
        return;
    if (!step(6, " 开始通知上传成功", false, [this] { return NotifyUploadSucceed(); }))
        return;

    LOG(INFO) << Text(taskId) << " 上传成功 清理文件夹 " << Text(tmpDir);
    RemoveTaskFolder();
    UpdateStatus(8, QString());
}

void UploadImpl::Stop()
{
    {
        auto lock = task->Lock();
        task->stopped = true;
    }
    // Cancelled last: WriteRow takes a cancelled context without a stopped or cleaned flag for a
    // continued row, so with the order reversed this job's last writes could be dropped.
    context->Cancel();
}

// Does not wait for the job: a step may still be running when the folder goes, which is why
// WriteTaskJson checks for the folder first.
void UploadImpl::Clean()
{
    {
        auto lock = task->Lock();
        task->cleaned = true;
    }
    context->Cancel();
    RemoveTaskFolder();
}

void UploadImpl::RemoveTaskFolder() const
{
    // The folder may have been named by the service or a local process:
    // only one of our task folders is removed.
    const auto own = TaskFolders::CheckOwnFolder(tmpDir);
    if (!own) {
        LOG(WARNING) << Text(taskId) << " 保留文件夹 " << Text(own.error());
        return;
    }
    // A failed removal is only logged; the job's result does not depend on it.
    if (const auto removed = FileSystem::RemoveDir(*own); !removed)
        LOG(ERROR) << "删除文件夹失败 " << Text(tmpDir) << " " << Text(removed.error());
}

void UploadImpl::Retire()
{
    {
        auto lock = task->Lock();
        // WriteRow tests this flag and changes the row under the same lock, so once this block is
        // left no further change by this job reaches the row. A callback for an earlier change may
        // still be about to run.
        retired = true;
    }
    context->Cancel();
}

// Returns false when the row is no longer this job's; then neither the change nor the callback
// runs. Example: after Stop and a continue that clears the stopped flag, the old context is still
// cancelled, so the old job is refused while the next one, with its own context, writes.
bool UploadImpl::WriteRow(const std::function<void(Model::TaskUpload&)>& change, bool notify)
{
    {
        auto lock = task->Lock();
        // Cancelled while the row is neither stopped nor cleaned: the row
        // was continued and belongs to the next job.
        if (retired || (context->IsCancelled() && !task->stopped && !task->cleaned))
            return false;
        change(*task);
    }
    if (notify && onUpdate)
        onUpdate(task);
    return true;
}

// Wider than the test in WriteRow: a stopped or cleaned job must end, yet may still write its
// final state.
bool UploadImpl::ShouldEnd() const
{
    auto lock = task->Lock();
    return retired || task->stopped || task->cleaned || context->IsCancelled();
}

void UploadImpl::UpdateStatus(int status, const QString& message)
{
    WriteRow(
        [status, &message](Model::TaskUpload& row) {
            // NotifyUploadSucceed runs on through a pause, so a job can finish with the flag set;
            // clearing it keeps a finished row from counting as paused.
            if (status == 8)
                row.stopped = false;
            row.status = status;
            row.message = message;
        },
        true);
}

void UploadImpl::ResetProgress()
{
    WriteRow(
        [](Model::TaskUpload& row) {
            row.percent = 0;
            row.totalSize = 0;
            row.doneSize = 0;
            row.countText.clear();
            row.speedText.clear();
        },
        false);
}

// The callback holds a bare this, so the job must outlive the transfer it is given to.
S3::Progress UploadImpl::OnSpeed(bool countsAsUpload)
{
    return [this, countsAsUpload](const Sync::Speed::Type& speed) {
        if (!speed)
            return;
        // Counted before WriteRow, so bytes moved by a job that has lost its row still enter the
        // global speed.
        if (countsAsUpload && speed->increment > 0)
            Sync::GlobalSpeedCalculator::Instance()->AddUploadedSize(speed->increment);
        WriteRow(
            [&speed](Model::TaskUpload& row) {
                row.percent = speed->percent;
                row.totalSize = speed->totalSize;
                row.doneSize = speed->transferredSize;
                row.countText = FromUtf8(speed->progressText);
                row.speedText = FromUtf8(speed->speedText);
            },
            true);
    };
}

std::expected<void, QString> UploadImpl::FindUploadConfig()
{
    const QString path = TaskPath(Model::TaskFiles::kTaskInfo);
    const auto read = FileSystem::ReadJsonFile(path);
    if (!read)
        return std::unexpected(read.error());
    // Anything but an object would be written back as an empty object.
    if (read->type() != QVariant::Map)
        return std::unexpected(UploadJson::ShapeError(path, QStringLiteral("不是JSON对象")));
    QVariantMap info = read->toMap();

    // A missing SceneInfo or ProjectId gives 0 here.
    const int projectId = info.value("SceneInfo").toMap().value("ProjectId").toInt();
    const auto envs = Session::Instance()->GetRenderEnvList();
    // The loop does not stop at a match: if several environments share the id, the last one with
    // an output directory sets the path.
    for (const auto& env : envs) {
        if (env.id() != projectId || env.render_output_dir().empty())
            continue;
        const QVariant cameras = info.value("AllCameras");
        if (cameras.type() != QVariant::List)
            continue;
        QVariantList list = cameras.toList();
        // toMap returns a copy, so the changed object has to be stored back, as does the list
        // below. Elements that are not objects stay in place unchanged.
        for (QVariant& camera : list) {
            if (camera.type() != QVariant::Map)
                continue;
            QVariantMap object = camera.toMap();
            object.insert("RendOutputPath", FromUtf8(env.render_output_dir()));
            camera = object;
        }
        info.insert("AllCameras", list);
    }
    // Written before the request, from the same map that is sent, so that the folder and the
    // service hold the same output paths.
    if (const auto written = FileSystem::WriteJsonFile(path, info); !written)
        return std::unexpected(written.error());
    const QByteArray taskJson = QJsonDocument::fromVariant(info).toJson(QJsonDocument::Indented);

    const auto pause = VendrelTiming::Get().uploadConfigRetryPause;
    // Only an internal server error is tried again, up to 30 attempts; another refusal ends the
    // step at once. A cancel cuts the pause short, and the check at the top of the next pass then
    // ends the loop.
    for (int attempt = 1;; ++attempt) {
        if (ShouldEnd())
            return std::unexpected(QString(kCancelled));
        const bs::FindTaskUploadConfigResp reply =
            Session::Instance()->FindTaskUploadConfig(taskId, taskJson, cloneTaskId);
        if (reply.basic().ok()) {
            const pb::OSSEntry& entry = reply.oss_entry();
            auth =
                S3::Auth::New(entry.ak(), entry.sk(), entry.endpoint(), entry.region(), entry.use_virtual_addressing());
            bucket = reply.bucket();
            resource_prefix = reply.resource_prefix();
            json_prefix = reply.json_prefix();
            origin_json_prefix = reply.origin_json_prefix();
            return {};
        }
        LOG(ERROR) << "获取上传配置失败 第" << attempt << "次 " << reply.basic().msg();
        if (!reply.basic().internal_server_error())
            return std::unexpected(TransferFailure::OfService(reply.basic().msg()));
        context->SleepUnlessCancelled(pause);
        if (attempt >= kServiceAttempts)
            return std::unexpected(TransferFailure::OfService(reply.basic().msg()));
    }
}

std::expected<void, QString> UploadImpl::TakeOriginResourcePrefix()
{
    const QString path = TaskPath(Model::TaskFiles::kClientRecord);
    const auto record = UploadJson::ReadObject(path);
    // Starts out holding the read error, if there is one, so that an unreadable file and a bad
    // resPrefix share the branch below.
    std::expected<QString, QString> prefix = std::unexpected(record ? QString() : record.error());
    if (record)
        prefix = UploadJson::Text(*record, "resPrefix", path);
    if (!prefix) {
        LOG(ERROR) << Text(taskId) << " 读取clientRecord.json失败 " << Text(prefix.error());
        return std::unexpected(QStringLiteral("读取clientRecord.json失败"));
    }
    // Replaces the prefix from the service, because the carried records point to files stored
    // under the cloned task's prefix. Without one, user 42 gets "upload/resource/42/"; the final
    // slash matters, since AddFile appends the signature directly.
    resource_prefix = prefix->isEmpty()
                          ? QStringLiteral("upload/resource/%1/").arg(Session::Instance()->GetUserId()).toStdString()
                          : Text(*prefix);
    return {};
}

std::expected<void, QString> UploadImpl::Upload(const std::list<std::shared_ptr<S3::UploadObject>>& list)
{
    try {
        const auto stored = S3::Upload(context, auth, list, OnSpeed(true));
        if (!stored) {
            LOG(ERROR) << Text(taskId) << " 上传失败 " << stored.error();
            return std::unexpected(TransferFailure::OfStore(stored.error()));
        }
        // An exception below becomes an ordinary step error, with the same text that Exec would
        // use.
        return {};
    } catch (const std::exception& e) {
        LOG(INFO) << "上传异常 =================> " << e.what();
        return std::unexpected(QStringLiteral("出现临时异常，请重新上传。"));
    }
}

std::expected<void, QString> UploadImpl::NotifyUploadSucceed()
{
    const auto pause = VendrelTiming::Get().uploadNotifyRetryPause;
    std::string message;
    for (int attempt = 1; attempt <= kServiceAttempts; ++attempt) {
        // Pauses and cancels do not end the announcement; a later job for
        // the row does, and so does the module's end.
        {
            // Held for the check only, so the request below does not block others who need the
            // row.
            auto lock = task->Lock();
            if (retired || ModuleLife::Ended())
                return std::unexpected(QString(kCancelled));
        }
        const bs::NotifyTaskUploadSucceedResp reply = Session::Instance()->NotifyTaskUploadSucceed(taskId);
        if (reply.basic().ok())
            return {};
        // Unlike in FindUploadConfig, every kind of failure is retried; the last reply's message
        // is what the row shows after attempt 30.
        message = reply.basic().msg();
        LOG(ERROR) << "通知上传成功失败 第" << attempt << "次 " << message;
        // Only the module's end wakes the pause: the job's own context is
        // cancelled by a pause or a cancel of the row, too.
        ModuleLife::Context()->SleepUnlessCancelled(pause);
    }
    return std::unexpected(TransferFailure::OfService(message));
}
