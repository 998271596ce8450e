/*
 * Fetches result packages in the background. A poll thread asks the session for packages, claims
 * those not already in progress and sends each through three pools in turn: transfer into a cache
 * archive, unpacking into the result folder, report to the service. Jobs are counted on the
 * context of the run that queued them; SlotStop cancels that context and waits for it before the
 * pools go. Sign-in, sign-out and offline signals are handled on the object's own thread, one
 * after another, so a start and a stop from them cannot overlap.
 */
#include "Download/SyncDownloader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <glog/logging.h>

#include <Platform/Paths.h>
#include <Utils/S3.h>
#include <Utils/Sync/GlobalSpeedCalculator.h>
#include <Utils/Zipper.h>

#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"
#include "Download/DataStub.h"
#include "Download/Utf8.h"
#include "Session/Session.h"

namespace Download {

namespace {

constexpr int kReportAttempts = 10;

std::mutex& InstanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Returns a reference so that Instance can store into, and Shutdown swap out, the same pointer.
// Hold InstanceMutex while using it.
SyncDownloader*& InstancePointer()
{
    static SyncDownloader* instance = nullptr;
    return instance;
}

std::chrono::milliseconds Units(int count)
{
    // Waits in the timing are counts of one unit: with a unit of 1000 ms, a count of 5 is 5 s.
    return VendrelTiming::Get().syncDownloadSecond * count;
}

void Progress(const std::string& slaveId, int progress, qint64 size, const QString& netSpeed, const QString& status)
{
    DataStub::Instance()->UpdateTaskSlaveProgress(
        DataStub::TaskSlaveProgress::New(FromUtf8(slaveId), progress, size, netSpeed, status));
}

} // namespace

SyncDownloader* SyncDownloader::Instance()
{
    std::lock_guard lock(InstanceMutex());
    if (!InstancePointer())
        InstancePointer() = new SyncDownloader;
    return InstancePointer();
}

// Call it from another thread than the downloader's own: the blocking call below would otherwise
// wait for itself.
void SyncDownloader::Shutdown()
{
    SyncDownloader* downloader = nullptr;
    {
        std::lock_guard lock(InstanceMutex());
        // Taking the pointer out under the lock gives it to one caller only, so a second Shutdown
        // finds null and returns. A later Instance call would build a new downloader.
        std::swap(downloader, InstancePointer());
    }
    if (!downloader)
        return;
    // The stop runs where every other slot runs, then the thread ends; the
    // object can go once nothing of it runs any more.
    QMetaObject::invokeMethod(
        downloader, [downloader] { downloader->SlotStop(); }, Qt::BlockingQueuedConnection);
    downloader->thread->quit();
    downloader->thread->wait();
    delete downloader;
}

SyncDownloader::SyncDownloader()
{
    thread = new QThread;
    thread->setObjectName("SyncDownloader");
    moveToThread(thread);
    thread->start(QThread::InheritPriority);
    Controller* controller = Controller::Instance();
    // With `this` as context the lambdas run on the downloader's thread, so the long waits in
    // SlotStop do not hold up the thread that emits the signal.
    connect(controller, &Controller::SglLoginSucceed, this, [this] { SlotStart(); });
    connect(controller, &Controller::SglLogout, this, [this] { SlotStop(); });
    connect(controller, &Controller::SglOffline, this, [this] { SlotStop(); });
}

SyncDownloader::~SyncDownloader()
{
    // Shutdown has already ended the thread; destroying a QThread that still runs aborts the
    // program.
    delete thread;
}

QString SyncDownloader::CachePath(const std::string& slaveId)
{
    // "a/b.1" becomes "a_b_1", so an id cannot add folder levels or leave the cache folder.
    static const QRegularExpression unsafe("[^A-Za-z0-9_-]");
    QString name = FromUtf8(slaveId);
    name.replace(unsafe, "_");
    return Platform::Paths::CacheDir("SyncDownload") + "/" + name;
}

void SyncDownloader::SlotStart()
{
    if (!DataStub::Instance()->IsEnabledSyncDownload()) {
        LOG(INFO) << "Download::SyncDownloader::SlotStart"
                  << " 未开启同步下载";
        return;
    }
    LOG(INFO) << "Download::SyncDownloader::SlotStart";
    if (Running()) {
        LOG(INFO) << "Download::SyncDownloader::SlotStart"
                  << " Already Started !!!";
        return;
    }
    // Each run gets its own context, since the one of the run before was cancelled by its stop. It
    // and the pools must exist before the poll thread starts, because that thread queues jobs at
    // once when packages come.
    context = Sync::Context::New(nullptr);
    const std::size_t n = static_cast<std::size_t>(DataStub::Instance()->GetSyncDownloadConcurrency());
    downloadPool = std::make_unique<TaskPool>(n, true, n);
    unzipPool = std::make_unique<TaskPool>(n, true, n);
    reportPool = std::make_unique<TaskPool>(1, true, n);
    {
        std::lock_guard lock(speedMutex);
        speedCalculators.clear();
    }
    // A new sign-in tries every package afresh.
    backoff.Clear();
    DataStub::Instance()->ClearTaskFailures();
    {
        std::lock_guard lock(pollMutex);
        // Must be cleared before the poll thread starts, or PollLoop would end at its first check.
        stopped = false;
    }
    // The future is kept in a member because the destructor of a future from std::async waits for
    // its thread; dropped here, it would block this slot until polling ends.
    poll = std::async(std::launch::async, [this] { PollLoop(); });
}

void SyncDownloader::SlotStop()
{
    LOG(INFO) << "Download::SyncDownloader::SlotStop";
    {
        // Under the poll lock, so a poll thread about to wait sees the flag.
        std::lock_guard lock(pollMutex);
        stopped = true;
    }
    pollWake.notify_all();
    // Cancelling first makes running jobs give up early, then Wait holds until each job counted by
    // Queue is done.
    if (context) {
        context->Cancel();
        context->Wait();
    }
    // The poll thread must end before the pools go, since it may still be pushing a package into
    // downloadPool. The empty future makes valid() false, so a repeated stop skips this.
    if (poll.valid()) {
        poll.wait();
        poll = std::future<void>();
    }
    // Queued jobs drain at once (the context is cancelled) as each pool goes.
    downloadPool.reset();
    // The pools go in the order packages pass through them: a transfer can still queue an
    // unpacking, and either can queue a report, so a pool has to outlive those that feed it.
    unzipPool.reset();
    reportPool.reset();
    {
        std::lock_guard lock(speedMutex);
        speedCalculators.clear();
    }
    LOG(INFO) << "Download::SyncDownloader::SlotStop";
}

void SyncDownloader::SlotEnabledChanged()
{
    // Reads the stored setting, so it must be written before this runs. A repeated notice while
    // running is harmless, as SlotStart then returns early.
    if (DataStub::Instance()->IsEnabledSyncDownload())
        SlotStart();
    else
        SlotStop();
}

void SyncDownloader::SlotConcurrencyChanged()
{
    // Without a run there is nothing to resize; the next SlotStart reads the setting itself.
    if (!Running() || !downloadPool)
        return;
    const std::size_t n = static_cast<std::size_t>(DataStub::Instance()->GetSyncDownloadConcurrency());
    downloadPool->Resize(n, true, n);
    unzipPool->Resize(n, true, n);
    reportPool->Resize(1, true, n);
}

void SyncDownloader::PollLoop()
{
    // Only the first wait comes from here; after that each Poll returns the count of units to wait
    // before the next one.
    int wait = VendrelTiming::Get().syncDownloadFirstPoll;
    while (!stopped) {
        {
            std::unique_lock lock(pollMutex);
            // A wait of 0 polls again at once. The predicate is checked under the lock, so a stray
            // wake-up goes back to sleep and only a stop or the full time ends the wait.
            if (wait > 0)
                pollWake.wait_until(lock, std::chrono::steady_clock::now() + Units(wait),
                                    [this] { return stopped.load(); });
        }
        if (stopped)
            break;
        wait = Poll();
    }
    LOG(INFO) << "SyncDownload Thread Exited !!!";
}

int SyncDownloader::Poll()
{
    const VendrelTiming timing = VendrelTiming::Get();
    // Three times the concurrency, read anew at each poll, so a changed setting counts from the
    // next request. The default of 3 gives 9.
    const int limit = 3 * DataStub::Instance()->GetSyncDownloadConcurrency();
    const bs::SyncDownloadResp reply = Session::Instance()->SyncDownload(limit, {});
    if (!reply.basic().ok()) {
        LOG(INFO) << "同步下载失败: " << reply.basic().msg();
        return timing.syncDownloadFailedPoll;
    }
    // A stop during the request drops the reply. The 0 is not waited for, because PollLoop checks
    // the flag first.
    if (stopped)
        return 0;
    if (reply.pkg_list().empty())
        return timing.syncDownloadIdlePoll;
    const auto started = std::chrono::steady_clock::now();
    for (const auto& item : reply.pkg_list()) {
        if (stopped)
            return 0;
        // Skipped before it is claimed, so a pausing package is neither marked in flight nor shown
        // as downloading.
        if (backoff.Waiting(FromUtf8(item.slave_id()), std::chrono::steady_clock::now()))
            continue;
        // A package already on its way is not fetched twice: two transfers
        // into one cache archive would corrupt it.
        if (Package pkg = Claim(item))
            Download(pkg);
    }
    const auto spent = std::chrono::steady_clock::now() - started;
    // The time spent on the pass picks the wait. If the idle wait came to 10 s, a pass of 4 s
    // would be followed by the idle wait and one of 12 s by the busy wait.
    return spent < Units(timing.syncDownloadIdlePoll) ? timing.syncDownloadIdlePoll : timing.syncDownloadBusyPoll;
}

SyncDownloader::Package SyncDownloader::Claim(const bs::SyncDownloadResp_Pkg& item)
{
    const QString slaveId = FromUtf8(item.slave_id());
    {
        std::lock_guard lock(*inFlightMutex);
        // Check and insert share one lock, so an id cannot be claimed twice. The null result reads
        // as false in Poll.
        if (inFlight->contains(slaveId))
            return nullptr;
        inFlight->insert(slaveId);
    }
    // The set outlives the downloader's jobs; the package lets go of its id
    // when its last job drops it.
    auto set = inFlight;
    auto mutex = inFlightMutex;
    // The item is copied because the reply dies with Poll while the jobs run later. With the
    // release in the deleter, success, failure and a cancelled early return all free the id
    // without a call of their own.
    return Package(new bs::SyncDownloadResp_Pkg(item), [set, mutex, slaveId](bs::SyncDownloadResp_Pkg* pkg) {
        {
            std::lock_guard lock(*mutex);
            set->remove(slaveId);
        }
        delete pkg;
    });
}

void SyncDownloader::Queue(TaskPool& pool, const std::function<void(const Sync::Context::Type&)>& job)
{
    // The job keeps the context of its own run, even if the member is replaced later.
    const Sync::Context::Type current = context;
    // Counted before the push: if the job did it itself, SlotStop could see a count of zero while
    // the job still sat in the queue.
    current->Add(1);
    pool.Push([job, current] {
        job(current);
        // Comes after the job, which may have queued the next stage by then, so the count does not
        // touch zero between two stages of a package.
        current->Done();
    });
}

void SyncDownloader::Download(const Package& pkg)
{
    // Set when queued, so the package shows up while it waits for a worker.
    Progress(pkg->slave_id(), 0, 0, "-", "下载中");
    Queue(*downloadPool, [this, pkg](const Sync::Context::Type& current) { DownloadImpl(pkg, current); });
}

void SyncDownloader::DownloadImpl(const Package& pkg, const Sync::Context::Type& current)
{
    if (current->IsCancelled())
        return;
    LOG(INFO) << "Download::SyncDownloader::DownloadImpl"
              << " " << pkg->slave_id();
    const QString dir = DataStub::Instance()->GetSaveDir(pkg->master_id(), pkg->save_dir(), pkg->camera_name());
    // An empty path is never an existing folder: nothing is created for it.
    if (!dir.isEmpty() && !QFileInfo(dir).isDir())
        QDir().mkpath(dir);
    // Looked at again because mkpath may have failed. The report carries an empty archive path, as
    // nothing was transferred.
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        const std::string error = Utf8("下载失败 输出文件夹不存在 " + dir);
        LOG(ERROR) << "Download::SyncDownloader::DownloadImpl"
                   << " " << pkg->slave_id() << " " << error;
        Report(pkg, std::string(), false, error);
        return;
    }
    // From here on save_dir holds the folder on this machine instead of the text the service sent;
    // UnzipImpl unpacks into it.
    pkg->set_save_dir(Utf8(dir));
    const std::string zipPath = Utf8(CachePath(pkg->slave_id()));

    const pb::OSSEntry& entry = pkg->oss_entry();
    const auto auth =
        S3::Auth::New(entry.ak(), entry.sk(), entry.endpoint(), entry.region(), entry.use_virtual_addressing());
    const auto object = S3::DownloadObject::New(pkg->bucket(), pkg->key(), zipPath, -1);
    const QString masterId = FromUtf8(pkg->master_id());
    const auto result = S3::Download(current, auth, object, [this, pkg, masterId](const Sync::Speed::Type& speed) {
        // Kept for the success signal that ReportImpl sends. The speed counters below take the
        // increment, not the total, or bytes would be counted again at every callback.
        pkg->set_pkg_size(speed->totalSize);
        Sync::GlobalSpeedCalculator::Instance()->AddDownloadedSize(speed->increment);
        AddMasterDownloadedSize(masterId, speed->increment);
        Progress(pkg->slave_id(), speed->percent, speed->totalSize, FromUtf8(speed->speedText), "下载中");
    });
    if (result) {
        LOG(INFO) << "Download::SyncDownloader::DownloadImpl"
                  << " 下载成功 " << pkg->slave_id();
        // Unpacking is a job of its own pool, so this transfer worker is free for the next
        // package.
        Unzip(pkg, zipPath);
    } else {
        LOG(ERROR) << "Download::SyncDownloader::DownloadImpl"
                   << " 下载失败 " << pkg->slave_id() << " " << result.error();
        Report(pkg, std::string(), false, "下载失败 " + result.error());
    }
}

void SyncDownloader::Unzip(const Package& pkg, const std::string& zipPath)
{
    Progress(pkg->slave_id(), 0, 0, "-", "解压缩");
    Queue(*unzipPool, [this, pkg, zipPath](const Sync::Context::Type& current) { UnzipImpl(pkg, zipPath, current); });
}

void SyncDownloader::UnzipImpl(const Package& pkg, const std::string& zipPath, const Sync::Context::Type& current)
{
    if (current->IsCancelled())
        return;
    Zipper zipper(FromUtf8(zipPath), FromUtf8(pkg->save_dir()), "zip");
    // A stop ends a long unpacking too, leaving the folder as it was.
    zipper.setContext(current);
    const std::string slaveId = pkg->slave_id();
    zipper.setProgressCallback([slaveId](int percent) { Progress(slaveId, percent, 0, "", "解压缩"); });
    // An unpacking ended by a stop also takes the failure branch; Report then records no failure,
    // and ReportImpl returns at once.
    if (zipper.uncompress()) {
        LOG(INFO) << "Download::SyncDownloader::UnzipImpl"
                  << " 解压缩成功 " << slaveId;
        Report(pkg, zipPath, true, std::string());
    } else {
        const std::string error = Utf8(zipper.getErrorMessage());
        LOG(ERROR) << "Download::SyncDownloader::UnzipImpl"
                   << " 解压缩失败 " << slaveId << " " << error;
        Report(pkg, zipPath, false, "解压缩失败 " + error);
    }
}

void SyncDownloader::Report(const Package& pkg, const std::string& zipPath, bool isSucceed,
                            const std::string& errorMessage)
{
    // A stop's cancelled transfer is no failure of the package.
    if (!isSucceed && !context->IsCancelled()) {
        const QString slaveId = FromUtf8(pkg->slave_id());
        const QString reason = FromUtf8(errorMessage);
        // Recorded while this job still holds the claim, so the pause is already set when the id
        // is freed for the next poll.
        const auto pause = backoff.Failed(slaveId, reason, std::chrono::steady_clock::now());
        DataStub::Instance()->SetTaskSlaveFailure(FromUtf8(pkg->master_id()), slaveId, reason);
        LOG(WARNING) << "Download::SyncDownloader::Report"
                     << " " << pkg->slave_id() << " " << std::chrono::duration_cast<std::chrono::seconds>(pause).count()
                     << "秒后再下载";
    }
    Queue(*reportPool, [this, pkg, zipPath, isSucceed, errorMessage](const Sync::Context::Type& current) {
        ReportImpl(pkg, zipPath, isSucceed, errorMessage, current);
    });
}

void SyncDownloader::ReportImpl(const Package& pkg, const std::string& zipPath, bool isSucceed,
                                const std::string& errorMessage, const Sync::Context::Type& current)
{
    if (current->IsCancelled())
        return;
    // Ten tries at most, with a pause between two of them, so nine pauses; after the last failure
    // the loop ends without waiting.
    for (int attempt = 0; attempt < kReportAttempts; ++attempt) {
        if (current->IsCancelled())
            return;
        const auto reply =
            Session::Instance()->NotifySyncDownloadStatus(pkg->master_id(), pkg->slave_id(), isSucceed, errorMessage);
        if (reply.basic().ok()) {
            // The archive is deleted and success announced only once the service has accepted the
            // report. A failed deletion is logged and the remaining steps still run.
            if (isSucceed) {
                QFile archive(FromUtf8(zipPath));
                if (!archive.remove())
                    LOG(ERROR) << "删除压缩包失败 " << zipPath << " " << Utf8(archive.errorString());
                // Forgetting the package resets its pause, and removing its failure updates the
                // task's failure text.
                backoff.Succeeded(FromUtf8(pkg->slave_id()));
                DataStub::Instance()->RemoveTaskSlaveFailure(FromUtf8(pkg->master_id()), FromUtf8(pkg->slave_id()));
                emit DataStub::Instance()->SglDownloadSucceed(pkg->group_slave_number(), pkg->pkg_size());
                LOG(INFO) << "Download::SyncDownloader::ReportImpl"
                          << " Succeed " << pkg->slave_id();
            } else {
                LOG(INFO) << "Download::SyncDownloader::ReportImpl"
                          << " 已上报失败 " << pkg->slave_id() << " " << errorMessage;
            }
            break;
        }
        LOG(ERROR) << "Download::SyncDownloader::ReportImpl"
                   << " " << pkg->slave_id() << " " << reply.basic().msg();
        // A stop ends the retries at once and reports nothing more.
        if (attempt + 1 < kReportAttempts &&
            current->SleepUnlessCancelled(VendrelTiming::Get().syncDownloadReportPause))
            return;
    }
    // Reached when the report was accepted and also when the last try failed, so the progress
    // record goes in both cases.
    DataStub::Instance()->RemoveTaskSlaveProgress(FromUtf8(pkg->slave_id()));
}

void SyncDownloader::AddMasterDownloadedSize(const QString& masterId, int bytes)
{
    std::shared_ptr<Sync::SpeedCalculator> calculator;
    {
        std::lock_guard lock(speedMutex);
        calculator = speedCalculators.value(masterId);
        // Created with the first bytes of a task and shared by its packages, so transfers running
        // side by side add up to one rate for the task.
        if (!calculator) {
            calculator = std::make_shared<Sync::SpeedCalculator>(1, 9999, [masterId](const Sync::Speed::Type& speed) {
                DataStub::Instance()->UpdateTaskMasterNetSpeed(
                    DataStub::TaskMasterNetSpeed::New(masterId, FromUtf8(speed->speedText)));
            });
            speedCalculators.insert(masterId, calculator);
        }
    }
    // Called outside the lock, as its callback goes on to DataStub and its listeners. The local
    // shared_ptr keeps the calculator alive if SlotStop clears the map meanwhile.
    calculator->Add(bytes);
}

} // namespace Download
