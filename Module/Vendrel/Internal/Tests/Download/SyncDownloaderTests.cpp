// The automatic result download against the fake BS service, moto's S3 and,
// for transfers that must stay in flight, the loopback HTTP server.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include <unistd.h>

#include <Platform/Paths.h>

#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"
#include "Download/DataStub.h"
#include "Download/PackageBackoff.h"
#include "Download/SyncDownloader.h"
#include "DownloadTestKit.h"
#include "HttpServer.h"
#include "Main/LogCapture.h"
#include "Model/TaskRender.h"
#include "TaskLists/WgtVendrelSyncDownload.h"

namespace {

using namespace VendrelTest;
using Download::DataStub;
using Download::SyncDownloader;
using Clock = std::chrono::steady_clock;

// Stands in for one second of the downloader's waits: the wait of about ten units after an empty
// reply takes some 200 ms.
constexpr std::chrono::milliseconds kUnit{20};
// A stop with transfers in flight: a stalled transfer sees its cancel at the
// transfer library's progress beat, about once a second, and would otherwise
// hang for the library's stall limit (a minute). The margin is for a loaded
// machine.
constexpr std::chrono::milliseconds kPromptStop{10000};

// Every record the hub was told of, in order, as "slave:status".
class ProgressTrail {
public:
    ProgressTrail()
    {
        // The direct connection runs the lambda on whichever thread emits, so records are noted at
        // once without an event loop, and the mutex guards the list against the test's thread.
        QObject::connect(
            DataStub::Instance(), &DataStub::SglTaskSlaveProgress, &receiver,
            [this](DataStub::TaskSlaveProgress::Type record) {
                std::lock_guard lock(mutex);
                const QString entry = record->id + ":" + record->status;
                // Drops only immediate repeats: a:x, a:x leaves one entry, while a:x, b:x, a:x
                // keeps three.
                if (entries.isEmpty() || entries.last() != entry)
                    entries.append(entry);
            },
            Qt::DirectConnection);
    }
    QStringList Of(const QString& slave) const
    {
        std::lock_guard lock(mutex);
        // The anchor and the colon keep "slave-1" from matching "slave-10"; escaping is needed
        // because ids such as "slave/../2" contain dots.
        return entries.filter(QRegularExpression("^" + QRegularExpression::escape(slave) + ":"));
    }

private:
    QObject receiver;
    mutable std::mutex mutex;
    QStringList entries;
};

// Fixture around the process-wide downloader: tests script the replies to its polls, start it by a
// sign-in signal or directly on its thread, then look at the reports, the success signals and the
// files.
class SyncDownloaderTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        if (HasFatalFailure())
            return;
        // Changes a copy of the current timings so the other values stay as they are. It is set
        // before a sign-in starts the poll loop, so the first wait is already short.
        VendrelTiming timing = VendrelTiming::Get();
        timing.syncDownloadSecond = kUnit;
        timing.syncDownloadReportPause = std::chrono::milliseconds(20);
        VendrelTiming::Set(timing);
        downloader = SyncDownloader::Instance();
        // Arrives on the emitting thread, hence the lock here and in Succeeded().
        QObject::connect(
            DataStub::Instance(), &DataStub::SglDownloadSucceed, &receiver,
            [this](int frames, qint64 size) {
                std::lock_guard lock(mutex);
                succeeded.append({frames, size});
            },
            Qt::DirectConnection);
        // The standing answer for polls that find no pushed reply; tests push packages for one
        // poll or replace this to offer them repeatedly.
        fake.Set("SyncDownload", EmptyReply());
    }

    void TearDown() override
    {
        // Comes before the base TearDown, which ends the session and deletes the cache that
        // running workers would still be using.
        SyncDownloader::Shutdown();
        DownloadTest::TearDown();
    }

    static bs::SyncDownloadResp EmptyReply()
    {
        bs::SyncDownloadResp reply;
        reply.mutable_basic()->set_ok(true);
        return reply;
    }

    // With this master id and camera name the results land in Cam(0001234) below the save folder.
    // The group number 4 comes back as the frame count of the success signal.
    bs::SyncDownloadResp_Pkg Package(const std::string& slave, const std::string& key, const std::string& saveDir) const
    {
        bs::SyncDownloadResp_Pkg pkg;
        pkg.set_master_id("master-0001234");
        pkg.set_slave_id(slave);
        pkg.set_save_dir(saveDir);
        pkg.set_camera_name("Cam");
        *pkg.mutable_oss_entry() = SealedEntry();
        pkg.set_bucket(bucket);
        pkg.set_key(key);
        pkg.set_group_slave_number(4);
        return pkg;
    }

    static bs::SyncDownloadResp ReplyOf(const QList<bs::SyncDownloadResp_Pkg>& packages)
    {
        bs::SyncDownloadResp reply = EmptyReply();
        for (const auto& pkg : packages)
            *reply.add_pkg_list() = pkg;
        return reply;
    }

    // Runs `slot` on the downloader's thread, as the settings page does, and
    // waits for it.
    void OnItsThread(void (SyncDownloader::*slot)())
    {
        SyncDownloader* d = downloader;
        // Blocks until the slot has returned. Calling it from the downloader's own thread would
        // deadlock, and it needs that thread's event loop running, so it cannot be used between a
        // Shutdown and the next Instance.
        QMetaObject::invokeMethod(
            d, [d, slot] { (d->*slot)(); }, Qt::BlockingQueuedConnection);
    }

    // Waits until everything queued on the downloader's thread has run.
    void Settle() { OnItsThread(&SyncDownloader::SlotConcurrencyChanged); }

    QList<bs::NotifySyncDownloadStatusReq> Reports() const
    {
        QList<bs::NotifySyncDownloadStatusReq> reports;
        for (const auto& call : fake.Calls("NotifySyncDownloadStatus"))
            reports.append(call.As<bs::NotifySyncDownloadStatusReq>());
        return reports;
    }

    QList<QPair<int, qint64>> Succeeded() const
    {
        std::lock_guard lock(mutex);
        return succeeded;
    }

    // No test creates this folder beforehand: the downloader has to make it.
    QString Result() const { return root.path() + "/results"; }

    SyncDownloader* downloader = nullptr;
    QObject receiver;
    mutable std::mutex mutex;
    QList<QPair<int, qint64>> succeeded;
};

TEST_F(SyncDownloaderTest, FetchesUnpacksAndReportsEveryPackageAfterLogin)
{
    const QByteArray first = MakeZip({{"frame_0001.exr", "first frame"}, {"sub/a.txt", "a"}});
    const QByteArray second = MakeZip({{"frame_0002.exr", QByteArray(200000, 'x')}});
    ASSERT_FALSE(first.isEmpty());
    PutObject("results/one.zip", first);
    PutObject("results/two.zip", second);
    const std::string out = Result().toStdString();
    // The second package varies two things: its id contains path parts, which must not steer the
    // cache path, and its save folder ends in a backslash, which must still lead to the same
    // result folder.
    fake.Push("SyncDownload", ReplyOf({Package("slave-1", "results/one.zip", out),
                                       Package("slave/../2", "results/two.zip", out + "\\")}));
    // Listening starts before the sign-in, so the first status of each package is not missed.
    ProgressTrail trail;

    emit Controller::Instance()->SglLoginSucceed();
    ASSERT_TRUE(fake.WaitForCalls("NotifySyncDownloadStatus", 2, std::chrono::seconds(20)));
    // A separate wait: the fake counts a report when it arrives, whereas the success signal
    // follows the service's acceptance of it.
    ASSERT_TRUE(WaitFor([&] { return Succeeded().size() == 2; }));

    const auto request = fake.Calls("SyncDownload").at(0).As<bs::SyncDownloadReq>();
    // The concurrency test below gets 3 for one worker and 15 for five, so the limit is three per
    // worker and 9 fits three workers.
    EXPECT_EQ(request.limit(), 9);
    EXPECT_EQ(request.master_ids_size(), 0);
    const QString folder = Result() + "/Cam(0001234)";
    // The sizes are those of the unpacked contents: "first frame" has 11 bytes and "a" has 1.
    EXPECT_EQ(QFile(folder + "/frame_0001.exr").size(), 11);
    EXPECT_EQ(QFile(folder + "/sub/a.txt").size(), 1);
    EXPECT_EQ(QFile(folder + "/frame_0002.exr").size(), 200000);
    // Once a package is unpacked and its report accepted, its cached archive is gone.
    EXPECT_FALSE(QFileInfo::exists(SyncDownloader::CachePath("slave-1")));
    EXPECT_FALSE(QFileInfo::exists(SyncDownloader::CachePath("slave/../2")));
    // Each of the four characters in "/../" becomes an underscore, so the id stays a single file
    // name inside the cache folder; the hyphen of "slave-1" is kept.
    EXPECT_EQ(SyncDownloader::CachePath("slave/../2"), Platform::Paths::CacheDir("SyncDownload") + "/slave____2");
    EXPECT_EQ(SyncDownloader::CachePath("slave-1"), Platform::Paths::CacheDir("SyncDownload") + "/slave-1");

    for (const auto& report : Reports()) {
        EXPECT_EQ(report.master_id(), "master-0001234");
        EXPECT_TRUE(report.is_succeed()) << report.error_message();
        EXPECT_EQ(report.error_message(), "");
    }
    // Collected as a set because the two packages may finish in either order; the sizes below are
    // sorted for the same reason.
    QSet<QString> slaves;
    for (const auto& report : Reports())
        slaves.insert(QString::fromStdString(report.slave_id()));
    EXPECT_EQ(slaves, (QSet<QString>{"slave-1", "slave/../2"}));
    QList<QPair<int, qint64>> sizes = Succeeded();
    std::sort(sizes.begin(), sizes.end());
    // The reported size is that of the downloaded archive, not of its unpacked files.
    QList<QPair<int, qint64>> expected{{4, first.size()}, {4, second.size()}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sizes, expected);

    for (const QString slave : {"slave-1", "slave/../2"}) {
        const QStringList steps = trail.Of(slave);
        ASSERT_GE(steps.size(), 2) << slave.toStdString();
        EXPECT_EQ(steps.first(), slave + ":下载中");
        EXPECT_EQ(steps.last(), slave + ":解压缩");
        // The record is removed on the downloader's side after the last step, so its absence has
        // to be waited for.
        EXPECT_TRUE(WaitFor([&] { return DataStub::Instance()->GetTaskSlaveProgress(slave) == nullptr; }));
    }
    EXPECT_TRUE(WaitFor([] { return DataStub::Instance()->GetTaskMasterNetSpeed("master-0001234") != nullptr; }));
}

TEST_F(SyncDownloaderTest, FailuresAreReportedOnceWithTheirReason)
{
    PutObject("results/corrupt.zip", QByteArray("this is no archive"));
    // A plain file where a parent folder is needed: creating blocker/out fails whatever rights the
    // test runs with.
    QFile blocker(root.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::string out = Result().toStdString();
    struct Case {
        std::string slave;
        std::string key;
        std::string saveDir;
        std::string reportPrefix;
        bool archiveKept;
    };
    const std::string blocked = (root.path() + "/blocker/out").toStdString();
    // "missing" names an object that was never stored, and "corrupt" arrives but cannot be
    // unpacked, the one case that leaves its archive in the cache. The last three fail on their
    // folder; their key does not exist either, so the folder message also shows that the folder is
    // checked before the fetch.
    const QList<Case> cases = {
        {"missing", "results/none.zip", out, "下载失败 ", false},
        {"corrupt", "results/corrupt.zip", out, "解压缩失败 ", true},
        {"blocked", "results/none.zip", blocked, "下载失败 输出文件夹不存在 " + blocked + "/Cam(0001234)", false},
        {"network", "results/none.zip", "//server/share/out", "下载失败 输出文件夹不存在 ", false},
        {"relative", "results/none.zip", "out/relative", "下载失败 输出文件夹不存在 ", false},
    };
    QList<bs::SyncDownloadResp_Pkg> packages;
    for (const Case& c : cases)
        packages.append(Package(c.slave, c.key, c.saveDir));
    fake.Push("SyncDownload", ReplyOf(packages));

    emit Controller::Instance()->SglLoginSucceed();
    ASSERT_TRUE(fake.WaitForCalls("NotifySyncDownloadStatus", cases.size(), std::chrono::seconds(20)));
    // Lets work still queued on the downloader's thread run first, so a second report has a chance
    // to show.
    Settle();

    QMap<std::string, bs::NotifySyncDownloadStatusReq> reports;
    for (const auto& report : Reports()) {
        // Tested before the insert, which would silently replace an earlier report of the same
        // slave.
        EXPECT_FALSE(reports.contains(report.slave_id())) << "reported twice: " << report.slave_id();
        reports.insert(report.slave_id(), report);
    }
    for (const Case& c : cases) {
        ASSERT_TRUE(reports.contains(c.slave)) << c.slave;
        const auto& report = reports[c.slave];
        EXPECT_FALSE(report.is_succeed()) << c.slave;
        // Searching backwards from position 0 can match at the start alone, so this is a "starts
        // with" test that yields npos otherwise.
        EXPECT_EQ(report.error_message().rfind(c.reportPrefix, 0), 0u) << c.slave << ": " << report.error_message();
        EXPECT_EQ(QFileInfo::exists(SyncDownloader::CachePath(c.slave)), c.archiveKept) << c.slave;
        EXPECT_TRUE(WaitFor([&] {
            return !DataStub::Instance()->GetTaskSlaveProgress(QString::fromStdString(c.slave));
        })) << c.slave;
    }
    // The prefix check would accept more text after it; for network and relative folders the
    // message must end there, without a path.
    EXPECT_EQ(reports["network"].error_message(), "下载失败 输出文件夹不存在 ");
    EXPECT_EQ(reports["relative"].error_message(), "下载失败 输出文件夹不存在 ");
    EXPECT_FALSE(QFileInfo::exists("out")) << "nothing is made below the working folder";
    // Had the unusable folder been treated as empty, the camera folder would have ended up
    // directly under the file system root.
    EXPECT_FALSE(QFileInfo::exists(QDir::rootPath() + "Cam(0001234)"));
    EXPECT_TRUE(Succeeded().isEmpty());
}

// A folder that cannot be made: the service offers the package at every poll.
// The row says so with the reason, the log has it as an error, and the
// package waits out its pause instead of being fetched at every poll.
TEST_F(SyncDownloaderTest, AFailedPackageShowsOnItsRowIsLoggedAndWaitsBeforeItsNextTry)
{
    VendrelTiming timing = VendrelTiming::Get();
    // An hour keeps a second try out of the test's lifetime. The limit is raised along with it
    // because it caps the pause.
    timing.syncDownloadRetryPause = std::chrono::hours(1);
    timing.syncDownloadRetryLimit = std::chrono::hours(1);
    VendrelTiming::Set(timing);
    QFile blocker(root.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::string blocked = (root.path() + "/blocker/out").toStdString();
    const std::string reason = "下载失败 输出文件夹不存在 " + blocked + "/Cam(0001234)";
    // A standing reply, so each poll offers the same package again.
    fake.Set("SyncDownload", ReplyOf({Package("blocked", "results/none.zip", blocked)}));
    auto task = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    // Equals the master id that Package() fills in, which ties this cell to the package; the total
    // of 3 is the second half of "0/3" below.
    task->set_task_id("master-0001234");
    task->mutable_sync_download()->set_total(3);
    WgtVendrelSyncDownload cell;
    cell.SetTask(Model::TaskRender::NewTask(task));
    const auto label = [&cell](const char* name) { return cell.findChild<QLabel*>(name)->text(); };
    TestKit::LogCapture log;

    emit Controller::Instance()->SglLoginSucceed();
    ASSERT_TRUE(fake.WaitForCalls("NotifySyncDownloadStatus", 1, std::chrono::seconds(20)));
    // Five more polls offer the package again; none fetches it.
    const std::size_t polls = fake.CallCount("SyncDownload");
    ASSERT_TRUE(fake.WaitForCalls("SyncDownload", polls + 5, std::chrono::seconds(30)));
    // A further try would fail on the same folder and send another report, so the report count
    // stands for the number of tries.
    EXPECT_EQ(fake.CallCount("NotifySyncDownloadStatus"), 1u) << "tried again within its pause";
    ASSERT_FALSE(Reports().isEmpty());
    EXPECT_EQ(Reports().at(0).error_message(), reason);

    // The cell is updated through the event loop, so the text may change a moment after the report
    // has arrived.
    EXPECT_TRUE(WaitFor([&] { return label("labStatus") == "<font color='#FF0000'>下载失败</font>"; }))
        << label("labStatus").toStdString();
    EXPECT_EQ(label("labNetSpeed").toStdString(), reason);
    EXPECT_FALSE(cell.findChild<QLabel*>("labNetSpeed")->isHidden());
    EXPECT_EQ(label("labProgress"), "0/3");

    const auto errors = log.Messages(google::GLOG_ERROR);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& line) {
        return line.find(reason) != std::string::npos;
    })) << "no error line with the reason";
    EXPECT_FALSE(log.Contains("ReportImpl Succeed")) << "a failure is logged as one";

    // A new sign-in tries it at once; a package that then arrives leaves the row.
    OnItsThread(&SyncDownloader::SlotStop);
    PutObject("results/one.zip", MakeZip({{"frame.exr", "frame"}}));
    // Keeps the slave id "blocked": its pause of an hour would still hold it back if the new start
    // did not clear it.
    fake.Set("SyncDownload", ReplyOf({Package("blocked", "results/one.zip", Result().toStdString())}));
    OnItsThread(&SyncDownloader::SlotStart);
    ASSERT_TRUE(WaitFor([&] { return Succeeded().size() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return label("labStatus") != "<font color='#FF0000'>下载失败</font>"; }));
    EXPECT_TRUE(DataStub::Instance()->GetTaskMasterFailure("master-0001234").isEmpty());
}

// The pause doubles up to its limit while a package fails the same way; a new
// reason starts it afresh and an arrival forgets it.
TEST(PackageBackoff, PausesGrowWhileAPackageFailsTheSameWay)
{
    // This test has no fixture to put the timings back, so it restores them itself. It uses EXPECT
    // throughout, so a failed check does not skip the restore.
    const VendrelTiming saved = VendrelTiming::Get();
    VendrelTiming timing = saved;
    timing.syncDownloadRetryPause = std::chrono::seconds(30);
    timing.syncDownloadRetryLimit = std::chrono::seconds(100);
    VendrelTiming::Set(timing);
    using std::chrono::seconds;
    // With a base of 30 s and a limit of 100 s, the same failure of "a" pauses 30, 60, then 100
    // instead of 120, and stays at 100. "b" is counted apart and starts at 30, as does "a" with
    // the new reason "denied". After the arrival, "denied" gives 30 again, not 60, so the earlier
    // failure was forgotten.
    const struct {
        const char* slave;
        const char* reason; // empty: it arrived
        seconds pause;
    } steps[] = {
        {"a", "full", seconds(30)},  {"a", "full", seconds(60)},   {"a", "full", seconds(100)},
        {"a", "full", seconds(100)}, {"b", "full", seconds(30)},   {"a", "denied", seconds(30)},
        {"a", "", seconds(0)},       {"a", "denied", seconds(30)},
    };
    Download::PackageBackoff backoff;
    // One fixed instant is passed to all calls, so the pauses are checked by arithmetic instead of
    // by sleeping.
    const auto now = Download::PackageBackoff::Clock::now();
    for (const auto& step : steps) {
        if (!*step.reason) {
            backoff.Succeeded(step.slave);
            EXPECT_FALSE(backoff.Waiting(step.slave, now));
            continue;
        }
        EXPECT_EQ(backoff.Failed(step.slave, step.reason, now), step.pause) << step.slave << " " << step.reason;
        // The pause excludes its end: one millisecond before it the package still waits, at the
        // exact end it may be tried.
        EXPECT_TRUE(backoff.Waiting(step.slave, now + step.pause - std::chrono::milliseconds(1)));
        EXPECT_FALSE(backoff.Waiting(step.slave, now + step.pause));
    }
    VendrelTiming::Set(saved);
}

TEST_F(SyncDownloaderTest, RefusedReportsAreGivenUpAfterTenAttempts)
{
    PutObject("results/one.zip", MakeZip({{"frame.exr", "frame"}}));
    fake.Push("SyncDownload", ReplyOf({Package("slave-1", "results/one.zip", Result().toStdString())}));
    bs::NotifySyncDownloadStatusResp refused;
    refused.mutable_basic()->set_ok(false);
    refused.mutable_basic()->set_msg("busy");
    // A standing refusal, so each attempt to report fails.
    fake.Set("NotifySyncDownloadStatus", refused);

    emit Controller::Instance()->SglLoginSucceed();
    ASSERT_TRUE(fake.WaitForCalls("NotifySyncDownloadStatus", 1, std::chrono::seconds(20)));
    // The progress record goes once the downloader has given up, which makes it the sign that the
    // count below is final. With 20 ms between attempts, the nine gaps between ten attempts add up
    // to about 180 ms.
    EXPECT_TRUE(WaitFor([] { return !DataStub::Instance()->GetTaskSlaveProgress("slave-1"); }));
    EXPECT_EQ(fake.CallCount("NotifySyncDownloadStatus"), 10u);
    EXPECT_TRUE(QFileInfo::exists(SyncDownloader::CachePath("slave-1"))) << "the archive stays";
    // The frame was unpacked before the reporting began, so refused reports do not take away the
    // result; they do hold back the success signal checked next.
    EXPECT_TRUE(QFileInfo(Result() + "/Cam(0001234)/frame.exr").isFile());
    EXPECT_TRUE(Succeeded().isEmpty());
}

TEST_F(SyncDownloaderTest, PollsComeAfterTheirWaits)
{
    VendrelTiming timing = VendrelTiming::Get();
    // Units long enough that a loaded machine's delays stay well within the
    // margins between the waits told apart.
    constexpr double kSeconds = 0.1;
    // The same length as kSeconds, in other units: units() divides by that constant, so the two
    // must change together.
    timing.syncDownloadSecond = std::chrono::milliseconds(100);
    VendrelTiming::Set(timing);
    // The handler runs outside the test's own flow, so the times are written and copied under this
    // lock.
    std::mutex timesMutex;
    std::vector<Clock::time_point> times;
    fake.SetHandler("SyncDownload", [&](const FakeVendrel::CallRecord&) {
        std::lock_guard lock(timesMutex);
        times.push_back(Clock::now());
        bs::SyncDownloadResp reply = EmptyReply();
        // The new time is already in the list, so a size of 1 means the first poll: that one is
        // refused and the later ones get an empty but accepted reply.
        if (times.size() == 1)
            reply.mutable_basic()->set_ok(false);
        return FakeVendrel::Reply::Of(reply);
    });
    // Taken before the start is queued, so the measured first wait cannot come out shorter than
    // the real one.
    const auto started = Clock::now();
    OnItsThread(&SyncDownloader::SlotStart);
    const auto arrivals = [&] {
        std::lock_guard lock(timesMutex);
        return times;
    };
    // Three arrivals give the three waits: before the first poll, after the refusal and after the
    // empty reply.
    ASSERT_TRUE(WaitFor([&] { return arrivals().size() >= 3; }, std::chrono::seconds(30)));
    const std::vector<Clock::time_point> at = arrivals();
    // The handler's state ends with this body: no poll may reach it later.
    OnItsThread(&SyncDownloader::SlotStop);
    // Turns a gap into units as a fraction: 500 ms is 0.5 s, divided by 0.1 gives 5.
    const auto units = [](Clock::duration d) { return std::chrono::duration<double>(d).count() / kSeconds; };
    // The bounds place the waits near 2, 5 and 10 units. The lower ones leave 0.2 units of slack;
    // below 9 after a refusal and at least 9.8 after an empty reply keep those two apart.
    EXPECT_GE(units(at[0] - started), 1.8);
    EXPECT_LT(units(at[0] - started), 6.0);
    EXPECT_GE(units(at[1] - at[0]), 4.8) << "after a failed call";
    EXPECT_LT(units(at[1] - at[0]), 9.0);
    EXPECT_GE(units(at[2] - at[1]), 9.8) << "after an empty reply";
    EXPECT_LT(units(at[2] - at[1]), 16.0);
}

TEST_F(SyncDownloaderTest, NothingStartsWhileDisabledAndStopsAreHarmless)
{
    LogCapture log;
    const auto started = [&log] { return log.Contains("SyncDownloader::SlotStart Already Started"); };
    // Counts poll loops that have ended, which tells a loop that was stopped from one that never
    // ran.
    const auto loopEnds = [&log] { return log.LinesStartingWith("SyncDownload Thread Exited").size(); };
    // Switched off before the sign-in, so the start that the signal asks for is turned down.
    DataStub::Instance()->SetEnabledSyncDownload(false);
    emit Controller::Instance()->SglLoginSucceed();
    OnItsThread(&SyncDownloader::SlotEnabledChanged);
    OnItsThread(&SyncDownloader::SlotConcurrencyChanged);
    EXPECT_TRUE(log.Contains("SyncDownloader::SlotStart 未开启同步下载"));

    emit Controller::Instance()->SglLogout();
    emit Controller::Instance()->SglOffline("gone");
    // The signals queue their stops on the downloader's thread; the call count is meaningful only
    // after they have run.
    Settle();
    EXPECT_EQ(fake.CallCount("SyncDownload"), 0u);

    // The first start that is allowed finds no poll loop already running: none
    // ran while disabled, so none could poll.
    DataStub::Instance()->SetEnabledSyncDownload(true);
    OnItsThread(&SyncDownloader::SlotEnabledChanged);
    // A start that found a loop running would have logged this line.
    EXPECT_FALSE(started());
    EXPECT_TRUE(fake.WaitForCalls("SyncDownload", 1, std::chrono::seconds(30)));
    EXPECT_EQ(loopEnds(), 0u);
    OnItsThread(&SyncDownloader::SlotStop);
    // The second stop finds nothing running; the count of ended loops stays at 1 because it adds
    // no line.
    OnItsThread(&SyncDownloader::SlotStop);
    // The stop has waited for the poll loop's end: none is left to poll.
    EXPECT_EQ(loopEnds(), 1u) << "stopped";
}

// Transfers that stay in flight: the loopback server answers the object's
// headers and then sends nothing.
class StalledTransfers : public SyncDownloaderTest {
protected:
    void SetUp() override
    {
        SyncDownloaderTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(http.Start());
        // The routes are the bucket "stalled" followed by the key, as path style addressing builds
        // them for the packages of Stalled().
        StallObject(http, "/stalled/one.zip");
        StallObject(http, "/stalled/two.zip");
    }

    bs::SyncDownloadResp_Pkg Stalled(const std::string& slave, const std::string& key) const
    {
        // Starts from an ordinary package and redirects just its endpoint and bucket, so ids and
        // save folder stay those the other tests use.
        bs::SyncDownloadResp_Pkg pkg = Package(slave, key, Result().toStdString());
        *pkg.mutable_oss_entry() = EntryAt(http.Url());
        pkg.set_bucket("stalled");
        return pkg;
    }

    // How long the stop that the signal queues takes to finish. A stalled
    // transfer notices its cancelled context at the transfer library's
    // progress beat, about once a second.
    std::chrono::milliseconds TimeStop(const std::function<void()>& signal)
    {
        const auto started = Clock::now();
        signal();
        // The signal's stop is already queued on the downloader's thread, and this blocking call
        // queues behind it, so it returns after the stop has finished.
        Settle();
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    }

    TestKit::HttpServer http;
};

TEST_F(StalledTransfers, ARepeatedPackageIsFetchedOnceAndOfflineStopsTheTransfer)
{
    fake.Set("SyncDownload", ReplyOf({Stalled("slave-1", "one.zip")}));
    emit Controller::Instance()->SglLoginSucceed();
    ASSERT_TRUE(WaitFor([&] { return http.RequestCount("/stalled/one.zip") >= 1; }, std::chrono::seconds(30)));
    const std::size_t polls = fake.CallCount("SyncDownload");
    // Two further polls, because the second shows that the loop has dealt with the reply to the
    // first, in which the package was offered again.
    ASSERT_TRUE(fake.WaitForCalls("SyncDownload", polls + 2, std::chrono::seconds(30)));
    EXPECT_EQ(http.RequestCount("/stalled/one.zip"), 1) << "the package in flight is not queued again";

    EXPECT_LT(TimeStop([] { emit Controller::Instance()->SglOffline("gone"); }), kPromptStop);
    EXPECT_EQ(fake.CallCount("NotifySyncDownloadStatus"), 0u) << "a stopped transfer reports nothing";
    // A finished or failed package loses its record; a stopped one keeps it with the status it had
    // when it was cut off.
    const auto record = DataStub::Instance()->GetTaskSlaveProgress("slave-1");
    ASSERT_NE(record, nullptr) << "its record stays";
    EXPECT_EQ(record->status, "下载中");
}

TEST_F(StalledTransfers, AConcurrencyChangeWhileRunningGrowsThePoolsAndTheLimit)
{
    // Set before the sign-in, so the loop starts with a single download worker and the stalled
    // first package occupies it.
    DataStub::Instance()->SetSyncDownloadConcurrency(1);
    fake.Push("SyncDownload", ReplyOf({Stalled("slave-1", "one.zip"), Stalled("slave-2", "two.zip")}));
    emit Controller::Instance()->SglLoginSucceed();
    ASSERT_TRUE(WaitFor([&] { return http.RequestCount("/stalled/one.zip") >= 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(fake.Calls("SyncDownload").at(0).As<bs::SyncDownloadReq>().limit(), 3);
    // Both packages were queued before the poll loop began its idle wait: a
    // second worker would have asked for two.zip before the next poll.
    const std::size_t polls = fake.CallCount("SyncDownload");
    ASSERT_TRUE(fake.WaitForCalls("SyncDownload", polls + 1, std::chrono::seconds(30)));
    EXPECT_EQ(http.RequestCount("/stalled/two.zip"), 0) << "one download worker";

    DataStub::Instance()->SetSyncDownloadConcurrency(5);
    // Cleared after the new value is set, so call 0 below is a poll made after the change.
    fake.ClearCalls();
    OnItsThread(&SyncDownloader::SlotConcurrencyChanged);
    // The first transfer is still stalled, so a request for the second object can come only from
    // an added worker.
    EXPECT_TRUE(WaitFor([&] { return http.RequestCount("/stalled/two.zip") >= 1; }, std::chrono::seconds(30)));
    ASSERT_TRUE(fake.WaitForCalls("SyncDownload", 1, std::chrono::seconds(30)));
    EXPECT_EQ(fake.Calls("SyncDownload").at(0).As<bs::SyncDownloadReq>().limit(), 15);

    EXPECT_LT(TimeStop([] { emit Controller::Instance()->SglLogout(); }), kPromptStop);
}

TEST_F(StalledTransfers, OfflineDuringReportRetriesStopsAtOnce)
{
    VendrelTiming timing = VendrelTiming::Get();
    // Replaces the fixture's 20 ms, so that the stop falls inside the pause between two attempts.
    timing.syncDownloadReportPause = std::chrono::seconds(30);
    VendrelTiming::Set(timing);
    bs::NotifySyncDownloadStatusResp refused;
    refused.mutable_basic()->set_ok(false);
    fake.Set("NotifySyncDownloadStatus", refused);
    // The object does not exist, so the download fails quickly and leads straight to a report,
    // which is refused.
    fake.Push("SyncDownload", ReplyOf({Package("slave-1", "results/none.zip", Result().toStdString())}));
    emit Controller::Instance()->SglLoginSucceed();
    ASSERT_TRUE(fake.WaitForCalls("NotifySyncDownloadStatus", 1, std::chrono::seconds(30)));

    // The pause between report attempts lasts 30 s: ending well before shows the stop cut it.
    EXPECT_LT(TimeStop([] { emit Controller::Instance()->SglOffline("gone"); }), std::chrono::seconds(10));
    // The stop ends the retries without a last attempt.
    EXPECT_EQ(fake.CallCount("NotifySyncDownloadStatus"), 1u);
}

bool ThreadAlive(pid_t tid)
{
    // Linux lists each live thread of the process under this folder by its kernel thread id, the
    // number gettid() returns.
    return QFileInfo::exists(QString("/proc/self/task/%1").arg(tid));
}

TEST_F(StalledTransfers, ShutdownWhileRunningLeavesNoThread)
{
    fake.Set("SyncDownload", ReplyOf({Stalled("slave-1", "one.zip")}));
    emit Controller::Instance()->SglLoginSucceed();
    ASSERT_TRUE(WaitFor([&] { return http.RequestCount("/stalled/one.zip") >= 1; }, std::chrono::seconds(30)));
    pid_t tid = 0;
    // The id has to be read on the thread itself; the blocking call makes sure the local variable
    // is written before it is used.
    QMetaObject::invokeMethod(
        downloader, [&tid] { tid = gettid(); }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(ThreadAlive(tid));

    const auto started = Clock::now();
    SyncDownloader::Shutdown();
    EXPECT_LT(Clock::now() - started, kPromptStop);
    // The thread has finished its run; the system lets go of it a moment later.
    EXPECT_TRUE(WaitFor([tid] { return !ThreadAlive(tid); }, std::chrono::seconds(30)));
    // A repeated Shutdown, with no instance left, must simply return.
    SyncDownloader::Shutdown();

    // Shutdown ended the old instance, so the fixture's pointer is renewed before OnItsThread uses
    // it; TearDown then shuts this one down.
    downloader = SyncDownloader::Instance();
    // Forgets the old instance's polls, so the call awaited below comes from the new one.
    fake.ClearCalls();
    OnItsThread(&SyncDownloader::SlotStart);
    EXPECT_TRUE(fake.WaitForCalls("SyncDownload", 1, std::chrono::seconds(30))) << "a new instance starts afresh";
}

} // namespace
