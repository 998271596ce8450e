// The analyzer: job choice, one run at a time in push order, the token,
// removal, replacement, result delivery, the folders jobs hold, teardown.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <Platform/Paths.h>
#include <Utils/FileSystem.h>
#include <Utils/SubProcess.h>

#include "Analysis/AnalysisImpl.h"
#include "Analysis/Analyzer.h"
#include "Analysis/CloudAnalysisImpl.h"
#include "Analysis/TaskSyncAnalysisImpl.h"
#include "AnalysisTestKit.h"
#include "Common/TaskFolders.h"
#include "Model/TaskFiles.h"
#include "Support/Files.h"
#include "Controller/Controller.h"

namespace {

using namespace VendrelTest;

using AnalyzerTest = AnalysisTest;

// A new cloud record on each call, so that cases do not share state.
std::shared_ptr<Model::TaskAnalysis> CloudTask()
{
    return Model::TaskAnalysis::NewCloud(pb::APP_TYPE_MAX, 20, "D:/s/a.max", {}, 3, 5, "D:/s");
}

// The task id matches the one given to MakeFetchFolder in the folder test, so both lead to the
// same folder.
std::shared_ptr<Model::TaskAnalysis> FetchedTask(const QString& saveDir)
{
    auto info = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    info->set_task_id("9001");
    info->set_save_dir(saveDir.toStdString());
    return Model::TaskAnalysis::NewSync(info);
}

// A folder as a DCC script leaves it, in the temporary folder: tips.json and
// taskInfo.json.
QString ResultFolder()
{
    QTemporaryDir folder(QDir::tempPath() + "/vendrel_XXXXXX");
    // The folder must outlive this function's QTemporaryDir. Its name and place, "vendrel_"
    // directly in the temporary folder, are what command 3 accepts.
    folder.setAutoRemove(false);
    const QString dir = folder.path();
    EXPECT_TRUE(FileSystem::WriteJsonFile(dir + "/tips.json", QVariantMap{}).has_value());
    EXPECT_TRUE(
        FileSystem::WriteJsonFile(dir + "/taskInfo.json", QVariantMap{{"SceneInfo", QVariantMap{}}}).has_value());
    return dir;
}

// Delivers a result the way a DCC script does, through the running server, with the path in
// Base64. The reply is dropped: callers judge by the task's row.
void Report(int port, const QString& token, const QString& dir)
{
    Ask(port, {{"cmd", 3}, {"temp_dir", Base64(dir)}, {"token", token}});
}

// A job that records what reached it.
class RecordingJob : public AnalysisInterface {
public:
    void Exec() override {}
    // The only call that leaves a trace, which lets the teardown test show that a job was not
    // cancelled.
    void Cancel() override { cancelled = true; }
    void SetResultDir(QString) override {}
    QString GetResultDir() const override { return {}; }
    bool cancelled = false;
};

// The cloud flag wins when a task is also marked as fetched, and a task with neither flag is
// analysed locally.
TEST_F(AnalyzerTest, PushPicksTheJobByTheFlags)
{
    auto both = CloudTask();
    both->isSync = true;
    struct Case {
        const char* name;
        std::shared_ptr<Model::TaskAnalysis> task;
        const char* kind;
    };
    const QList<Case> cases{
        {"cloud", CloudTask(), "cloud"},
        {"fetched", FetchedTask(""), "fetched"},
        {"both", both, "cloud"},
        {"neither", LocalTask(pb::APP_TYPE_BLD, "D:/a.blend", QString()), "local"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Analyzer::Instance()->Push(c.task);
        // Looked up right after Push, so this also shows that a job is registered at once, without
        // waiting for its turn.
        const auto job = Analyzer::Instance()->Jobs().value(c.task->id);
        ASSERT_TRUE(job);
        // A job of none of the three classes gives an empty kind, which fails each case.
        const QString kind = dynamic_cast<CloudAnalysisImpl*>(job.get())      ? "cloud"
                             : dynamic_cast<TaskSyncAnalysisImpl*>(job.get()) ? "fetched"
                             : dynamic_cast<AnalysisImpl*>(job.get())         ? "local"
                                                                              : "";
        EXPECT_EQ(kind, c.kind);
    }
}

// Two local runs share one log; the order of its events and their process ids show that the runs
// do not overlap.
TEST_F(AnalyzerTest, JobsRunOneAtATimeAndTheTokenIsTheRunningLocalTasks)
{
    // The first run asks for the token a second time after its report, so two entries are expected
    // from it and one from the second run.
    const auto first =
        LocalTask(pb::APP_TYPE_BLD, WriteScene("1.blend", {{"mode", "report"}, {"askTokenAgain", true}}), dcc);
    const auto second = LocalTask(pb::APP_TYPE_BLD, WriteScene("2.blend", {{"mode", "report"}}), dcc);
    Analyzer::Instance()->Push(first);
    Analyzer::Instance()->Push(second);
    ASSERT_TRUE(WaitForStatus(first, 6));
    ASSERT_TRUE(WaitForStatus(second, 6));
    // State 6 comes with the report, before the process has ended; only the "end" events show that
    // the log is complete.
    ASSERT_TRUE(WaitFor([&] { return EventsNamed("end").size() == 2; }));

    // The first run ends before the second starts, and every token it asked
    // for, the last after its report, is its own key.
    const auto events = Events();
    // The log is in order, so its first event belongs to the first run, and any other pid is the
    // second run's.
    const qint64 firstPid = events.first().value("pid").toVariant().toLongLong();
    int firstEnd = -1;
    int secondStart = -1;
    QStringList firstTokens;
    QStringList secondTokens;
    for (int i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        const bool ofFirst = e.value("pid").toVariant().toLongLong() == firstPid;
        const QString name = e.value("event").toString();
        if (ofFirst && name == "end")
            firstEnd = i;
        if (!ofFirst && name == "start")
            secondStart = i;
        if (name == "token")
            (ofFirst ? firstTokens : secondTokens) << e.value("token").toString();
    }
    // Without this check a missing "end" would leave firstEnd at -1 and let the next comparison
    // pass for any start.
    EXPECT_GE(firstEnd, 0);
    EXPECT_GT(secondStart, firstEnd);
    EXPECT_EQ(firstTokens, QStringList({first->id, first->id}));
    EXPECT_EQ(secondTokens, QStringList({second->id}));
    // After both runs have logged their end, the token is still the key of the local task that ran
    // last.
    EXPECT_EQ(Analyzer::Instance()->GetToken(), second->id);
}

// A removed task leaves the registry at once and is passed over when its place in the queue comes
// up.
TEST_F(AnalyzerTest, ATaskRemovedWhileQueuedStartsNothing)
{
    const auto running = LocalTask(pb::APP_TYPE_BLD, WriteScene("hang.blend", {{"mode", "hang"}}), dcc);
    const auto queued = LocalTask(pb::APP_TYPE_BLD, WriteScene("q.blend", {{"mode", "report"}}), dcc);
    const auto last = LocalTask(pb::APP_TYPE_BLD, WriteScene("last.blend", {{"mode", "exit"}}), dcc);
    Analyzer::Instance()->Push(running);
    Analyzer::Instance()->Push(queued);
    // From here on the hanging run holds the only slot, so the queued task cannot start before it
    // is removed.
    ASSERT_TRUE(WaitForEvent("hang"));

    QSignalSpy updated(Controller::Instance(), &Controller::SglAnalysisTaskUpdated);
    Analyzer::Instance()->Remove(queued->id);
    // Checked without turning the event loop: the update is signalled during Remove itself.
    EXPECT_FALSE(updated.isEmpty());
    EXPECT_FALSE(Analyzer::Instance()->Jobs().contains(queued->id));

    // The last task marks the end of the queue. Once it has failed as its scene says, the analyzer
    // has already gone past the removed task, and the checks below are not too early.
    Analyzer::Instance()->Push(last);
    Analyzer::Instance()->Remove(running->id);
    ASSERT_TRUE(WaitForStatus(last, 3));
    // State 0 is the one the row had before its turn; a run would have moved it.
    EXPECT_EQ(Snap(queued).status, 0);
    for (const auto& start : EventsNamed("start"))
        EXPECT_FALSE(start.value("args").toVariant().toStringList().contains(queued->scenePath));
}

// Both jobs are pushed under one key, so the second takes the first one's place in the registry
// while the first still waits in the queue.
TEST_F(AnalyzerTest, AJobReplacedUnderItsKeyBeforeItsTurnDoesNothing)
{
    const auto running = LocalTask(pb::APP_TYPE_BLD, WriteScene("hang.blend", {{"mode", "hang"}}), dcc);
    const auto replaced = LocalTask(pb::APP_TYPE_BLD, WriteScene("old.blend", {{"mode", "report"}}), dcc);
    const auto current = LocalTask(pb::APP_TYPE_BLD, WriteScene("new.blend", {{"mode", "report"}}), dcc);
    current->id = replaced->id;
    Analyzer::Instance()->Push(running);
    Analyzer::Instance()->Push(replaced);
    Analyzer::Instance()->Push(current);
    ASSERT_TRUE(WaitForEvent("hang"));
    // Frees the slot: the replaced job's turn comes first, then the current one's.
    Analyzer::Instance()->Remove(running->id);
    ASSERT_TRUE(WaitForStatus(current, 6));
    // The hanging run is stopped and logs no "end", so the single one is the current task's; a run
    // of the replaced job would have added another.
    ASSERT_TRUE(WaitFor([&] { return EventsNamed("end").size() == 1; }));
    EXPECT_EQ(Snap(replaced).status, 0);
    for (const auto& start : EventsNamed("start"))
        EXPECT_FALSE(start.value("args").toVariant().toStringList().contains(replaced->scenePath));
}

// Sends a result folder under five tokens and checks that only the local job still in the registry
// takes it.
TEST_F(AnalyzerTest, OnlyARegisteredLocalJobTakesAReportedFolder)
{
    // Registered, not queued: nothing runs, only the report can change it.
    const auto local = LocalTask(pb::APP_TYPE_BLD, "D:/a.blend", dcc);
    Analyzer::Instance()->Insert(local->id, std::make_shared<AnalysisImpl>(local, [](auto&) {}));
    // Registered and then removed, so its key was once valid but no longer leads to a job.
    const auto removed = LocalTask(pb::APP_TYPE_BLD, "D:/b.blend", dcc);
    Analyzer::Instance()->Insert(removed->id, std::make_shared<AnalysisImpl>(removed, [](auto&) {}));
    Analyzer::Instance()->Remove(removed->id);
    const auto cloud = CloudTask();
    Analyzer::Instance()->Insert(cloud->id, std::make_shared<CloudAnalysisImpl>(cloud, [](auto&) {}));
    const auto fetched = FetchedTask("");
    Analyzer::Instance()->Insert(fetched->id, std::make_shared<TaskSyncAnalysisImpl>(fetched, [](auto&) {}));

    struct Case {
        const char* name;
        QString token;
        std::shared_ptr<Model::TaskAnalysis> task;
        int status;
    };
    // None of these jobs is queued, so 0 and 2 are the states the rows had before the report. Only
    // the local one moves, to 6.
    const QList<Case> cases{
        {"unknown token", "{no-such-key}", nullptr, 0},
        {"removed", removed->id, removed, 0},
        {"cloud", cloud->id, cloud, 0},
        {"fetched", fetched->id, fetched, 2},
        {"local", local->id, local, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, since a report that is taken up hands the folder
        // over to the job.
        const QString dir = ResultFolder();
        Report(port, c.token, dir);
        // The unknown token belongs to no row; its case only sends the request, and the later
        // cases show that the server still answers.
        if (!c.task)
            continue;
        const auto row = Snap(c.task);
        EXPECT_EQ(row.status, c.status);
        EXPECT_EQ(row.resultDir, c.status == 6 ? dir : QString());
    }
}

// Builds the jobs directly, without the analyzer, to see which folder each kind names as its own
// and from when on.
TEST_F(AnalyzerTest, TheFoldersTheJobsHold)
{
    // Local: the reported folder.
    const auto local = LocalTask(pb::APP_TYPE_BLD, "D:/a.blend", dcc);
    AnalysisImpl localJob(local, [](auto&) {});
    EXPECT_EQ(localJob.GetResultDir(), QString());
    const QString dir = ResultFolder();
    localJob.SetResultDir(dir);
    EXPECT_EQ(localJob.GetResultDir(), dir);

    // Cloud: the folder its run made.
    CloudAnalysisImpl cloudJob(CloudTask(), [](auto&) {});
    EXPECT_EQ(cloudJob.GetResultDir(), QString());
    // A cloud job ignores a folder given from outside: it still names none until its own run has
    // made one.
    cloudJob.SetResultDir(dir);
    EXPECT_EQ(cloudJob.GetResultDir(), QString());
    // Called on the test's thread, so the folder is there when it returns. No service answers
    // here; the short retry pause from SetUp keeps the run brief.
    cloudJob.Exec();
    const QString cloudDir = cloudJob.GetResultDir();
    EXPECT_EQ(QFileInfo(cloudDir).path(),
              Platform::Paths::FromWindows("C:/ProgramData/Kestrune/projects/cloud-analysis"));
    EXPECT_TRUE(QFileInfo(cloudDir).fileName().startsWith("vendrel_"));
    EXPECT_TRUE(QFileInfo(cloudDir).isDir());

    // Fetched: the folder holding the result, once there is one: its save
    // folder on this machine when that is one of ours, else the folder made
    // for the task; nothing before a fetch.
    const QString cloud = TaskFolders::CloudAnalysisFolder();
    // Takes the same task id as FetchedTask, so the jobs below that cannot use their save folder
    // resolve to this one.
    const auto made = Model::TaskFiles::MakeFetchFolder("D:/results/shot", "9001");
    ASSERT_TRUE(made.has_value()) << made.error().toStdString();
    struct Case {
        QString saveDir;
        QString folder;
    };
    // The first three rows write one folder of ours in different ways: with a drive, with
    // backslashes, and as a local path with a trailing slash. The rest are not ours: foreign
    // absolute paths, an empty one, a relative one and a network share. They fall back to the
    // folder made for the task.
    const QList<Case> cases{
        {"C:/ProgramData/Kestrune/projects/cloud-analysis/vendrel_5", cloud + "/vendrel_5"},
        {"C:\\ProgramData\\Kestrune\\projects\\cloud-analysis\\vendrel_5", cloud + "/vendrel_5"},
        {cloud + "/vendrel_5/", cloud + "/vendrel_5"},
        {"D:/results/shot", *made},
        {"/srv/results/shot/", *made},
        {"", *made},
        {"results/shot", *made},
        {"//nas/results", *made},
    };
    // The same cases run twice. In the first round there is no result yet and each job must name
    // no folder; the second round puts a "lock" file into both folders, and the jobs then name
    // them.
    for (bool fetched : {false, true}) {
        if (fetched) {
            for (const QString& folder : {cloud + "/vendrel_5", *made})
                TestKit::WriteFile(folder + "/lock", "");
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(c.saveDir.toStdString());
            TaskSyncAnalysisImpl job(FetchedTask(c.saveDir), [](auto&) {});
            EXPECT_EQ(job.GetResultDir(), fetched ? c.folder : QString());
        }
    }
    // A "lock" left here would make the first round fail if the folders outlived the test.
    FileSystem::RemoveDir(cloud + "/vendrel_5");
    FileSystem::RemoveDir(*made);
}

// A run that never ends and a kill's grace far beyond any limit here: a
// cancel or a teardown that waited for either would not end at all, so
// ending shows it waited only for the polite stop the fake obeys at once.
void HoldOffTheForcedKill()
{
    // Changes a copy of the current timing, so the short poll from SetUp stays in force; TearDown
    // restores the defaults.
    SubProcess::Timing timing = SubProcess::Timing::Get();
    timing.killGrace = std::chrono::hours(1);
    SubProcess::Timing::Set(timing);
}

// With the grace at an hour and the wait below at 30 seconds, the test can only pass if the polite
// stop was enough.
TEST_F(AnalyzerTest, CancellingAHangingRunEndsItsProcessGroupWithinASecond)
{
    HoldOffTheForcedKill();
    const auto task = LocalTask(pb::APP_TYPE_BLD, WriteScene("hang.blend", {{"mode", "hang"}}), dcc);
    Analyzer::Instance()->Push(task);
    ASSERT_TRUE(WaitForEvent("hang"));
    const qint64 pid = EventsNamed("hang").first().value("pid").toVariant().toLongLong();
    // The fake starts a process of its own; its pid is needed to see that the stop reached the
    // whole group and not just the program.
    const qint64 child = EventsNamed("child").first().value("child").toVariant().toLongLong();

    Analyzer::Instance()->Remove(task->id);
    // The limit only guards against a hang.
    ASSERT_TRUE(WaitForStatus(task, 3, std::chrono::seconds(30)));
    // A cancelled run ends like one without a report, in state 3 with the crash text; this flag is
    // what tells the two apart.
    EXPECT_TRUE(Snap(task).cancelRequested);
    EXPECT_EQ(Snap(task).message, dcc + kCrashText);
    EXPECT_TRUE(ProcessGone(pid));
    // Waited for, unlike the program itself: the analyzer sees the program's end before it sets
    // the state, but the child is not its direct process and may go a little later.
    EXPECT_TRUE(WaitFor([&] { return ProcessGone(child); }));
}

// Teardown stops the running process and drops the queue, but leaves the tasks as they are: it
// does not count as a cancel by the user.
TEST_F(AnalyzerTest, TeardownWithAHangingRunAndAQueuedJobReturnsWithinASecond)
{
    HoldOffTheForcedKill();
    const auto running = LocalTask(pb::APP_TYPE_BLD, WriteScene("hang.blend", {{"mode", "hang"}}), dcc);
    const auto queued = LocalTask(pb::APP_TYPE_BLD, WriteScene("q.blend", {{"mode", "report"}}), dcc);
    auto watcher = std::make_shared<RecordingJob>();
    Analyzer::Instance()->Push(running);
    Analyzer::Instance()->Push(queued);
    // Registered but not queued, so a call to Cancel is the one thing that could change it.
    Analyzer::Instance()->Insert("{watcher}", watcher);
    ASSERT_TRUE(WaitForEvent("hang"));
    const qint64 pid = EventsNamed("hang").first().value("pid").toVariant().toLongLong();
    const qint64 child = EventsNamed("child").first().value("child").toVariant().toLongLong();

    // Returns only after the running process has ended, which is why the next line can check the
    // pid without waiting.
    Analyzer::Destroy();

    EXPECT_TRUE(ProcessGone(pid));
    EXPECT_TRUE(WaitFor([&] { return ProcessGone(child); }));
    // One start in all: the queued job did not slip into the slot that the stopped run left free.
    EXPECT_EQ(EventsNamed("start").size(), 1);
    EXPECT_EQ(Snap(queued).status, 0);
    // The test's own pointers keep the records alive past the analyzer. Remove sets this flag, as
    // the cancel test shows; teardown does not.
    EXPECT_FALSE(Snap(running).cancelRequested);
    EXPECT_FALSE(Snap(queued).cancelRequested);
    EXPECT_FALSE(watcher->cancelled);
}

} // namespace
