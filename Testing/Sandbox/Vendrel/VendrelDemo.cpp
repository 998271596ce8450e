// The Vendrel sandbox service: login, asset sync, render configuration,
// uploads, task actions, frames, results and the automatic download's calls.
#include "Vendrel/VendrelDemo.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include "Archive/Archive.h"
#include "Core/NotInSandbox.h"
#include "Support/Files.h"
#include "Vendrel/VendrelState.h"

namespace Sandbox {
namespace {

// The frame number picks the hue, 47 degrees further per frame and wrapped at 360: frame 3 gives
// 141, frame 7 gives 329 and frame 8 gives 376 - 360 = 16. Neighbouring frames so differ in
// colour, and the same number gives the same picture again.
QByteArray FramePicture(int frame)
{
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((frame * 47) % 360, 160, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void Recount(VendrelTask& task, const std::vector<VendrelFrame>& frames)
{
    // Statuses other than success, failure and render count as queueing, which takes in QUEUE and
    // SCHEDULE, the two that Advance starts frames from.
    int succeed = 0, failure = 0, rendering = 0, queueing = 0;
    for (const auto& frame : frames) {
        switch (frame.task_status()) {
        case pb::TASK_SLAVE_STATUS_SUCCESS:
            ++succeed;
            break;
        case pb::TASK_SLAVE_STATUS_FAILURE:
            ++failure;
            break;
        case pb::TASK_SLAVE_STATUS_RENDER:
            ++rendering;
            break;
        default:
            ++queueing;
            break;
        }
    }
    task.set_number_of_succeed(succeed);
    task.set_number_of_failure(failure);
    task.set_number_of_rendering(rendering);
    task.set_number_of_queueing(queueing);
    // The task's time and costs follow from the finished frames alone at flat rates: 3 finished
    // frames give 1800, 3.75, 3.0 and 4.5.
    task.set_render_duration(succeed * 600);
    task.mutable_consume()->set_virtual_(succeed * 1.25f);
    task.mutable_consume()->set_real(succeed * 1.0f);
    task.mutable_consume()->set_original(succeed * 1.5f);
}

} // namespace

VendrelDemo::VendrelDemo()
    : service(std::make_unique<FakeVendrel::Server>())
    , state(std::make_unique<State>())
{
}

// Members are destroyed in reverse order of declaration, so without the reset the state would go
// before the service whose handlers hold references to it.
VendrelDemo::~VendrelDemo()
{
    // The service's handlers use the state: the service stops first.
    service.reset();
}

namespace {

// Stores the result of one finished frame and queues it for the download.
void StoreResult(VendrelDemo::State& state, const Context& context, const VendrelTask& task, const VendrelFrame& frame)
{
    // Only the last suffix is cut off: scene "drop.max", camera "CamDrop" and frame 1 give
    // "drop_CamDrop_0001.png".
    const QString base = QFileInfo(QString::fromStdString(task.scene_name())).completeBaseName();
    const std::string name = QString("%1_%2_%3.png")
                                 .arg(base, QString::fromStdString(task.camera_name()))
                                 .arg(frame.frame_number(), 4, 10, QChar('0'))
                                 .toStdString();
    VendrelResult result;
    result.files[name] = FramePicture(frame.frame_number());
    // A copy beside the service, for whoever checks what the client downloaded.
    TestKit::WriteFile(QString("%1/rendered/%2/%3")
                           .arg(context.root, QString::fromStdString(task.task_id()), QString::fromStdString(name)),
                       result.files[name]);
    // The folder is removed when this function returns, so the archive is read into memory before
    // that.
    QTemporaryDir scratch;
    const QString zip = scratch.path() + "/result.zip";
    TestKit::MakeArchive(zip, {{name, result.files[name].toStdString()}});
    QFile archive(zip);
    archive.open(QIODevice::ReadOnly);
    const QByteArray bytes = archive.readAll();
    const std::string key = "results/" + task.task_id() + "/" + frame.task_id() + ".zip";
    // The object goes into the store before the result is entered in the state, so a package is
    // offered only once its key can be fetched. After a failed put there is no entry and the
    // download total stays as it was.
    if (auto put = TestKit::PutObject(context.moto, VendrelDemo::kBucket, QString::fromStdString(key), bytes); !put)
        return;
    // The package goes without storage keys here: they are sealed under the session's token, so
    // SyncDownload adds them when it answers.
    auto& pkg = result.pkg;
    pkg.set_master_id(task.task_id());
    pkg.set_slave_id(frame.task_id());
    pkg.set_save_dir(task.save_dir());
    pkg.set_camera_name(task.camera_name());
    pkg.set_oss_service(task.oss_service());
    pkg.set_bucket(VendrelDemo::kBucket);
    pkg.set_key(key);
    pkg.set_group_slave_number(1);
    pkg.set_pkg_size(bytes.size());
    // The entry is keyed by the frame's id, so a frame rendered again replaces its result instead
    // of adding a second one.
    state.results[frame.task_id()] = result;
    auto* download = state.tasks[task.task_id()].mutable_sync_download();
    download->set_total(download->total() + 1);
}

// One step of rendering: a frame finishes, the next one starts. False when the
// task has nothing more to render now (finished, paused, waiting or gone).
bool Advance(VendrelDemo::State& state, const Context& context, const std::string& id)
{
    std::lock_guard lock(state.mutex);
    auto found = state.tasks.find(id);
    if (found == state.tasks.end())
        return false;
    VendrelTask& task = found->second;
    const auto status = task.task_status();
    // This comes before any change, so a task paused while it is still being scheduled keeps its
    // status. False ends the calling script for good; going on takes a new call of Render.
    if (task.pause_time() != 0 || status == pb::TASK_MASTER_STATUS_TEST_FRAME_WAIT ||
        status == pb::TASK_MASTER_STATUS_COMPLETED || status == pb::TASK_MASTER_STATUS_DELETED)
        return false;
    auto& frames = state.frames[id];
    if (status == pb::TASK_MASTER_STATUS_SCHEDULE || status == pb::TASK_MASTER_STATUS_RES_HANDLE) {
        task.set_task_status(status == pb::TASK_MASTER_STATUS_SCHEDULE ? pb::TASK_MASTER_STATUS_RES_HANDLE
                                                                       : pb::TASK_MASTER_STATUS_PICTURE);
        state.Touch();
        return true;
    }
    // Finishing comes before starting: the other way round, a frame could start and finish within
    // one step. Only the first rendering frame finishes, so one step stores at most one result.
    for (auto& frame : frames) {
        if (frame.task_status() == pb::TASK_SLAVE_STATUS_RENDER) {
            frame.set_task_status(pb::TASK_SLAVE_STATUS_SUCCESS);
            frame.set_completed_time(VendrelSeed::Now());
            frame.set_use_seconds(static_cast<int>(frame.completed_time() - frame.start_time()));
            frame.mutable_consume()->set_virtual_(1.25f);
            frame.mutable_consume()->set_real(1.0f);
            StoreResult(state, context, task, frame);
            break;
        }
    }
    // One frame starts for the one that finished, so a task seeded with several rendering frames
    // keeps that number until its queue is empty.
    for (auto& frame : frames) {
        if (frame.task_status() == pb::TASK_SLAVE_STATUS_QUEUE ||
            frame.task_status() == pb::TASK_SLAVE_STATUS_SCHEDULE) {
            frame.set_task_status(pb::TASK_SLAVE_STATUS_RENDER);
            frame.set_start_time(VendrelSeed::Now());
            break;
        }
    }
    // The counts must be fresh here, since the next line decides from them whether the task is
    // done. Failed frames count as done, so a task completes even if some of its frames failed.
    Recount(task, frames);
    const bool more = task.number_of_rendering() + task.number_of_queueing() > 0;
    if (!more) {
        task.set_task_status(pb::TASK_MASTER_STATUS_COMPLETED);
        task.set_completed_time(VendrelSeed::Now());
    }
    state.Touch();
    return more;
}

} // namespace

std::expected<void, QString> VendrelDemo::Start(Context& context)
{
    // The bucket comes first: uploads and the rendered results both go into it, and without it the
    // sandbox does not start.
    if (auto bucket = TestKit::CreateBucket(context.moto, kBucket); !bucket)
        return std::unexpected(bucket.error());
    // The home folder the sandbox gave the host.
    state->saveDir = QDir(qEnvironmentVariable("HOME")).filePath("渲染结果");
    state->avatarUrl = context.web->Url("/vendrel/avatar.png");
    state->previewUrl = context.web->Url("/vendrel/preview.png");
    VendrelSeed::Tasks(*state);
    state->envs = VendrelSeed::RenderEnvs();
    context.web->Route("GET", "/vendrel/avatar.png",
                       TestKit::HttpReply{200, {{"Content-Type", "image/png"}}, FramePicture(7)});
    context.web->Route("GET", "/vendrel/preview.png",
                       TestKit::HttpReply{200, {{"Content-Type", "image/png"}}, FramePicture(3)});
    // This file names the same address and port as ServiceHost and ServicePort below, so both ways
    // of finding the service lead to one place.
    context.web->Route(
        "GET", "/kv-client-cfg/vdl.json",
        TestKit::HttpReply::Text(
            200, QJsonDocument(QJsonObject{{"bs", QString("127.0.0.1:%1").arg(service->Port())}}).toJson()));
    // Handlers and timeline steps read the context through this pointer long after Start has
    // returned, so the caller's object must outlive them.
    this->context = &context;
    InstallHandlers();

    context.settings.Set("Vendrel", "ServiceHost", "127.0.0.1");
    context.settings.Set("Vendrel", "ServicePort", QString::number(service->Port()));
    context.settings.Set("Vendrel", "ConfigHost", context.web->Url());
    context.settings.Set("Vendrel", "ConfigBucket", "/");
    // PasswordHash appends this same salt when Login checks the password; with another one in the
    // client's settings the demo account would be refused.
    context.settings.Set("Vendrel", "PasswordSalt", kSalt);
    // The DCC scripts are current.
    context.web->Route("GET", "/api/client/script", TestKit::HttpReply::Text(200, R"({"update": false})"));
    context.settings.Set("Vendrel", "ScriptUpdateHost", context.web->Url());
    context.settings.Set("Vendrel", "PasswordCodePage", "UTF-8");
    // The product web site is always reached over https, which the web
    // endpoints do not speak: its links fail on loopback.
    const QUrl web(context.web->Url());
    context.settings.Set("Vendrel", "WebHost", QString("%1:%2").arg(web.host()).arg(web.port()));
    context.settings.Set("Vendrel", "SpeedTestPage", NotInSandbox(*context.web, "vendrel/SpeedTestPage"));
    // The test kit splits the printed account at " / " and expects two parts, so neither name nor
    // password may contain that text.
    context.accounts << QString("%1 / %2").arg(kUser, kPassword);

    // The tasks that render on their own from the start.
    for (const char* id : {"VD1001", "VD1005", "VD1006"})
        Render(id, static_cast<int>(state->frames[id].size()));
    return {};
}

void VendrelDemo::Render(const std::string& id, int frames)
{
    // Two steps for scheduling, one that starts the first frame and one per
    // frame; once a step finds nothing to do (paused, waiting for a
    // confirmation, finished) the script idles.
    auto alive = std::make_shared<bool>(true);
    // The steps of one script share `alive`. Once Advance returns false the remaining ones do
    // nothing, so a script that ended at a pause does not wake up beside the one started on
    // resuming.
    std::vector<Timeline::Step> script;
    // Three queued frames of a new task take 6 steps: two for the scheduling, the third starts
    // frame 1, the fourth and fifth each finish a frame and start the next, and the sixth finishes
    // frame 3 and completes the task. A task that is further on needs fewer, and the rest idle.
    for (int i = 0; i < frames + 3; ++i)
        script.push_back({1, [this, id, alive]() {
                              // The step runs after Render has returned, so it holds its own copy
                              // of the id; `this` is a plain pointer, so the demo must still exist
                              // when the step runs.
                              if (*alive)
                                  *alive = Advance(*state, *context, id);
                          }});
    context->timeline->Run(std::move(script));
}

std::map<std::string, QByteArray> VendrelDemo::ResultFiles(const std::string& taskId) const
{
    // The files are copied out under the lock, so the caller can read them while rendering goes
    // on. A task without results gives an empty map.
    std::lock_guard lock(state->mutex);
    std::map<std::string, QByteArray> files;
    for (const auto& [slaveId, result] : state->results) {
        if (result.pkg.master_id() == taskId)
            files.insert(result.files.begin(), result.files.end());
    }
    return files;
}

} // namespace Sandbox
