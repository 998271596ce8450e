// The upload queue: pause, continue and cancel of queued, running and paused
// uploads, unknown ids, and the update signal on the GUI thread.
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "Common/VendrelTiming.h"
#include "Controller/Controller.h"
#include "FakeGrpc/BasicReply.h"
#include "HttpServer.h"
#include "Upload/Uploader.h"
#include "UploadTestKit.h"

namespace {

using namespace VendrelTest;
using FakeVendrel::CallRecord;
using FakeVendrel::Reply;

// Holds the configuration calls of the given task ids until opened.
class Gate {
public:
    // Call it before the row is pushed, or its configuration call may slip through.
    void Hold(const QString& taskId)
    {
        std::lock_guard lock(mutex);
        held.insert(taskId.toStdString());
    }
    // Opening is final: calls of held ids that come later still count as waiting but return
    // without a pause.
    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    // Called by the fake for each call; true when it held the call.
    bool Pass(const std::string& taskId)
    {
        // The wait gives the mutex up, so Waiting and Open can be called while a call is held.
        std::unique_lock lock(mutex);
        if (!held.count(taskId))
            return false;
        // Never counted down: this is the number of held calls that have arrived, not of those
        // still blocked.
        ++waiting;
        // The time limit keeps a call from hanging for good when a test ends early without opening
        // the gate.
        changed.wait_for(lock, std::chrono::seconds(20), [this] { return open; });
        return true;
    }
    int Waiting() const
    {
        std::lock_guard lock(mutex);
        return waiting;
    }

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::set<std::string> held;
    bool open = false;
    int waiting = 0;
};

class UploadQueue : public UploadTest {
protected:
    void SetUp() override
    {
        UploadTest::SetUp();
        // Replaces the fixed reply of the base fixture, so that each configuration call passes the
        // gate first.
        fake.SetHandler("FindTaskUploadConfig", [this](const CallRecord& call) {
            gate.Pass(call.As<bs::FindTaskUploadConfigReq>().task_id());
            return Reply::Of(ConfigReply());
        });
    }
    void TearDown() override
    {
        // Opened first, so that no configuration call is still held while the base class shuts the
        // uploader down.
        gate.Open();
        UploadTest::TearDown();
    }

    Model::TaskUpload::Type NewRow() { return Model::TaskUpload::New(pb::APP_TYPE_MAX, NewTask().dir, ""); }
    static int Status(const Model::TaskUpload::Type& row) { return row->Snapshot().status; }
    // Looks for the state the row has at that moment, so a state passed through quickly can be
    // missed. It suits states that last, such as the final 8.
    bool WaitForStatus(const Model::TaskUpload::Type& row, int status)
    {
        return WaitFor([&] { return Status(row) == status; }, std::chrono::seconds(20));
    }
    std::size_t ConfigCalls(const QString& taskId) const
    {
        std::size_t count = 0;
        for (const auto& call : fake.Calls("FindTaskUploadConfig"))
            count += call.As<bs::FindTaskUploadConfigReq>().task_id() == taskId.toStdString();
        return count;
    }
    // Resets the row as a user's continue does, then queues it again. The inner scope releases the
    // row's lock before Push, which may then take it itself.
    static void Continue(const Model::TaskUpload::Type& row)
    {
        {
            auto lock = row->Lock();
            row->status = 0;
            row->stopped = false;
        }
        Uploader::Instance()->Push(row);
    }

    Gate gate;
    Uploader* uploader = Uploader::Instance();
};

TEST_F(UploadQueue, PauseWhileQueuedKeepsStateZeroAndContinueRunsANewJob)
{
    const auto running = NewRow();
    const auto queued = NewRow();
    gate.Hold(running->taskId);
    uploader->Push(running);
    uploader->Push(queued);
    // Only once the first job is held in its configuration call is it certain that the second one
    // is still queued behind it.
    ASSERT_TRUE(WaitFor([&] { return gate.Waiting() == 1; }));

    uploader->Stop(queued->taskId);
    gate.Open();
    // A later job runs once the paused one had its turn.
    const auto later = NewRow();
    uploader->Push(later);
    ASSERT_TRUE(WaitForStatus(later, 8));
    EXPECT_EQ(Status(running), 8);
    const auto paused = queued->Snapshot();
    EXPECT_EQ(paused.status, 0);
    EXPECT_TRUE(paused.stopped);
    // No configuration call means that the paused job ended its turn before doing any work.
    EXPECT_EQ(ConfigCalls(queued->taskId), 0u);
    EXPECT_TRUE(uploader->Jobs().contains(queued->taskId)) << "a paused upload stays listed";

    Continue(queued);
    ASSERT_TRUE(WaitForStatus(queued, 8));
    EXPECT_FALSE(queued->Snapshot().stopped);
    // The single call belongs to the continued run.
    EXPECT_EQ(ConfigCalls(queued->taskId), 1u);
}

TEST_F(UploadQueue, PauseThenContinueDuringTheTransferEndsInOneSuccess)
{
    // The first configuration points at a store that never answers the
    // first object; the next one at moto.
    TestKit::HttpServer store;
    ASSERT_TRUE(store.Start());
    S3::Timing s3 = S3::Timing::Get();
    // With one worker the objects go one at a time, so the stalled first texture holds up the
    // whole transfer.
    s3.objectWorkers = 1;
    S3::Timing::Set(s3);
    const TaskFolder task = NewTask();
    QVariantMap json = task.UploadJson();
    // Leaves the scene out of the listed assets, which makes the first texture the first object
    // sent.
    json.insert("AssetsType", QVariantList{"Textures"});
    task.WriteUploadJson(json);
    TestKit::HttpReply stall;
    stall.mode = TestKit::HttpReply::Mode::Stall;
    // A body is announced and never comes: the answer is never whole.
    stall.declaredLength = 100;
    // The store is addressed as "/bucket/key". The key depends on the texture's time and size, so
    // the file must stay untouched from here on.
    const QString first = QString::fromStdString("/" + bucket + "/" + ResourceKey(kResourcePrefix, task.textures[0]));
    store.Route("PUT", first, stall);
    // Atomic because the handler may run on a thread of the fake. The first call gets the stalling
    // store, each later one moto.
    std::atomic<int> asked{0};
    fake.SetHandler("FindTaskUploadConfig", [&](const CallRecord&) {
        return Reply::Of(++asked == 1 ? ConfigReplyAt(store.Url()) : ConfigReply());
    });
    const auto row = Model::TaskUpload::New(pb::APP_TYPE_MAX, task.dir, "");
    uploader->Push(row);
    // Both conditions matter: the row is in its transfer state and the store has really received
    // the request that it will not finish answering.
    ASSERT_TRUE(WaitFor([&] { return Status(row) == 5 && store.RequestCount(first) > 0; }, std::chrono::seconds(20)));

    std::vector<int> seen;
    QObject receiver;
    // The slot runs on the receiver's thread, which is this one, so the vector needs no lock. It
    // records the state at delivery, not at the time of the signal, so 8 may appear more than
    // once.
    QObject::connect(Controller::Instance(), &Controller::SglUploadTaskUpdated, &receiver,
                     [&] { seen.push_back(Status(row)); });
    // Continued at once, while the interrupted job may still be winding down; its end must not
    // overwrite the state of the new run.
    uploader->Stop(row->taskId);
    Continue(row);

    ASSERT_TRUE(WaitForStatus(row, 8));
    // The update announcing the end comes after any earlier one.
    ASSERT_TRUE(WaitFor([&] { return std::count(seen.begin(), seen.end(), 8) > 0; }));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 7), 0);
    EXPECT_TRUE(row->Snapshot().message.isEmpty());
    // The continued job takes the place of the stopped one under the same id.
    EXPECT_EQ(uploader->Jobs().size(), 1);
    // One call for each of the two runs, but only the second gets as far as the announcement.
    EXPECT_EQ(fake.CallCount("FindTaskUploadConfig"), 2u);
    EXPECT_EQ(fake.CallCount("NotifyTaskUploadSucceed"), 1u);
    EXPECT_FALSE(QFileInfo::exists(task.dir));
    Uploader::Shutdown(); // before the receiver goes
}

TEST_F(UploadQueue, UnknownIdsNeitherActNorSignal)
{
    // The row is never pushed, so the uploader does not know its id although its folder exists.
    const auto row = NewRow();
    QSignalSpy updated(Controller::Instance(), &Controller::SglUploadTaskUpdated);
    uploader->Stop(row->taskId);
    uploader->Delete(row->taskId, true);
    // Delivers signals that are still queued; without this the count could be 0 merely because
    // nothing had been delivered.
    QCoreApplication::processEvents();
    EXPECT_EQ(updated.count(), 0);
    EXPECT_TRUE(uploader->Jobs().isEmpty());
    EXPECT_FALSE(row->Snapshot().stopped);
    EXPECT_FALSE(row->Snapshot().cleaned);
    EXPECT_TRUE(QFileInfo(row->tmpDir).isDir());
}

TEST_F(UploadQueue, CancelOfQueuedRunningAndPausedUploads)
{
    const auto running = NewRow();
    const auto queued = NewRow();
    const auto paused = NewRow();
    gate.Hold(running->taskId);
    gate.Hold(paused->taskId);
    uploader->Push(running);
    uploader->Push(queued);
    ASSERT_TRUE(WaitFor([&] { return gate.Waiting() == 1; }));

    QSignalSpy updated(Controller::Instance(), &Controller::SglUploadTaskUpdated);
    // The queued row goes first, while the running one still blocks the queue. Both are cancelled
    // with the gate closed, so cleaning up must not depend on the held call returning.
    for (const auto& row : {queued, running}) {
        const int before = updated.count();
        uploader->Delete(row->taskId, true);
        EXPECT_TRUE(WaitFor([&] { return updated.count() > before; }));
        EXPECT_TRUE(row->Snapshot().cleaned);
        EXPECT_FALSE(QFileInfo::exists(row->tmpDir));
        EXPECT_FALSE(uploader->Jobs().contains(row->taskId));
    }
    gate.Open();
    // The gate is open by now, so the earlier Hold on this id no longer blocks.
    uploader->Push(paused);
    uploader->Stop(paused->taskId);
    ASSERT_TRUE(uploader->Jobs().contains(paused->taskId));
    const int before = updated.count();
    uploader->Delete(paused->taskId, true);
    EXPECT_TRUE(WaitFor([&] { return updated.count() > before; }));
    EXPECT_TRUE(paused->Snapshot().cleaned);
    EXPECT_FALSE(QFileInfo::exists(paused->tmpDir));
    EXPECT_TRUE(uploader->Jobs().isEmpty());

    // None of them reached the store or the announcement.
    const auto later = NewRow();
    uploader->Push(later);
    ASSERT_TRUE(WaitForStatus(later, 8));
    // Checked for the queued row alone, since the running one had already made its call.
    EXPECT_EQ(ConfigCalls(queued->taskId), 0u);
    // The one announcement is that of the later job.
    EXPECT_EQ(fake.CallCount("NotifyTaskUploadSucceed"), 1u);
    for (const auto& row : {queued, running, paused})
        EXPECT_NE(Status(row), 8);
}

// Once the objects are stored the task is announced, whatever the row says
// meanwhile: neither a pause nor a cancel shortens the announcement's retry
// pause or ends its attempts.
TEST_F(UploadQueue, PauseOrCancelDuringTheAnnouncementLetsItFinish)
{
    // Far longer than the 5 ms of SetUp, so that the pause or cancel falls between the two
    // attempts and a shortened wait shows in the measured gap.
    constexpr auto kPause = std::chrono::milliseconds(300);
    VendrelTiming timing = VendrelTiming::Get();
    timing.uploadNotifyRetryPause = kPause;
    VendrelTiming::Set(timing);
    for (const bool cancel : {false, true}) {
        // Forgets the calls of the previous pass, which would otherwise satisfy the wait for the
        // first announcement below.
        fake.ClearCalls();
        std::mutex mutex;
        std::vector<std::chrono::steady_clock::time_point> attempts;
        // The handler refers to locals of this pass; the wait for state 8 lets the second,
        // accepted attempt happen before they go. The size is tested after the push, so 1 means
        // the first attempt, which is refused.
        fake.SetHandler("NotifyTaskUploadSucceed", [&](const CallRecord&) {
            std::lock_guard lock(mutex);
            attempts.push_back(std::chrono::steady_clock::now());
            return attempts.size() == 1 ? Reply::Of(FakeGrpc::Refused<bs::NotifyTaskUploadSucceedResp>("稍后再试"))
                                        : Reply::Of(FakeGrpc::Accepted<bs::NotifyTaskUploadSucceedResp>());
        });
        const auto row = NewRow();
        uploader->Push(row);
        ASSERT_TRUE(fake.WaitForCalls("NotifyTaskUploadSucceed", 1, std::chrono::seconds(20))) << cancel;
        if (cancel)
            uploader->Delete(row->taskId, true);
        else
            uploader->Stop(row->taskId);
        ASSERT_TRUE(WaitForStatus(row, 8)) << cancel;
        std::lock_guard lock(mutex);
        ASSERT_EQ(attempts.size(), 2u) << cancel;
        // Measured between the arrivals at the fake: a pause cut short by Stop or Delete would
        // come out below 300 ms.
        EXPECT_GE(attempts[1] - attempts[0], kPause) << cancel;
        EXPECT_FALSE(row->Snapshot().stopped) << cancel;
    }
}

TEST_F(UploadQueue, UpdatesReachReceiversOnTheGuiThread)
{
    QThread* gui = QThread::currentThread();
    std::vector<QThread*> threads;
    QObject receiver;
    QObject::connect(Controller::Instance(), &Controller::SglUploadTaskUpdated, &receiver,
                     [&] { threads.push_back(QThread::currentThread()); });
    const auto row = NewRow();
    uploader->Push(row);
    ASSERT_TRUE(WaitForStatus(row, 8));
    // The row can show state 8 before its signals have been delivered, so the count is waited for
    // separately.
    ASSERT_TRUE(WaitFor([&] { return threads.size() >= 7; }));
    for (QThread* thread : threads)
        EXPECT_EQ(thread, gui);
    // A finished upload stays listed, and its job holds the very row that was pushed, not a copy.
    EXPECT_EQ(uploader->Jobs().value(row->taskId)->Task(), row);
    // The job may still be signalling its last state: the queue ends before
    // the receiver does.
    Uploader::Shutdown();
}

} // namespace
