// The asset-sync loop: signals on the GUI thread, merging, going offline,
// stopping while a call hangs, wake-ups and re-login.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <future>

#include "Controller/Controller.h"
#include "SessionTestKit.h"

namespace {

using namespace VendrelTest;
using namespace std::chrono_literals;
using TaskList = QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>>;

bs::SyncAssetResp_TaskAsset_TaskInfo Task(const std::string& id, int status, const std::string& scene)
{
    bs::SyncAssetResp_TaskAsset_TaskInfo task;
    task.set_task_id(id);
    task.set_task_status(static_cast<pb::TaskMasterStatus>(status));
    task.set_scene_name(scene);
    task.set_create_time(1000);
    return task;
}

bs::SyncAssetResp UserReply(int userId, const std::string& key)
{
    auto reply = SyncReply(0);
    auto* basic = reply.mutable_basic_asset();
    basic->set_is_dirty(true);
    basic->set_key(key);
    basic->mutable_user_info()->set_user_id(userId);
    basic->mutable_user_info()->set_nick_name("客户");
    return reply;
}

bs::SyncAssetResp Refusal(const std::string& msg)
{
    bs::SyncAssetResp reply;
    reply.mutable_basic()->set_ok(false);
    reply.mutable_basic()->set_msg(msg);
    return reply;
}

// Records what the controller delivers to an object on the GUI thread.
struct Receiver {
    QObject context;
    QList<bs::SyncAssetResp_BasicAsset_UserInfo> users;
    QList<QThread*> threads;
    QStringList offline;
    QList<TaskList> underway;
    int listSignals = 0;

    Receiver()
    {
        Controller* c = Controller::Instance();
        QObject::connect(c, &Controller::SglUserChanged, &context, [this](bs::SyncAssetResp_BasicAsset_UserInfo u) {
            users << u;
            threads << QThread::currentThread();
        });
        QObject::connect(c, &Controller::SglOffline, &context, [this](QString reason) { offline << reason; });
        QObject::connect(c, &Controller::SglUnderwayTaskChanged, &context, [this](TaskList list) {
            underway << list;
            threads << QThread::currentThread();
            ++listSignals;
        });
        for (auto signal : {&Controller::SglCompletedTaskChanged, &Controller::SglDeletedTaskChanged,
                            &Controller::SglCloudAnalysisTaskChanged}) {
            QObject::connect(c, signal, &context, [this](TaskList) {
                threads << QThread::currentThread();
                ++listSignals;
            });
        }
    }
};

class SyncAsset : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        ASSERT_TRUE(Login().basic().ok());
    }

    // Loops that have ended: each logs its end as its last act, so once a
    // loop's end is logged it calls no more.
    std::size_t LoopEnds() const { return log.LinesStartingWith("同步资产线程已退出").size(); }

    LogCapture log;
};

TEST_F(SyncAsset, SignalsReachTheGuiThreadAndTasksMergeById)
{
    Receiver receiver;
    auto first = UserReply(7, "basic-1");
    first.mutable_task_asset()->set_is_dirty(true);
    first.mutable_task_asset()->set_key("task-1");
    *first.mutable_task_asset()->add_add_task_list() = Task("A", 1, "old");
    *first.mutable_task_asset()->add_add_task_list() = Task("B", 1, "b");
    auto second = SyncReply(0);
    second.mutable_task_asset()->set_is_dirty(true);
    second.mutable_task_asset()->set_key("task-2");
    *second.mutable_task_asset()->add_add_task_list() = Task("A", 2, "new");
    *second.mutable_task_asset()->add_add_task_list() = Task("C", 1, "c");
    fake.Push("SyncAsset", first);
    fake.Push("SyncAsset", second);
    fake.Set("SyncAsset", SyncReply(100000));

    // The first pass runs on the starting thread, the later ones on the loop's.
    std::async(std::launch::async, [this]() { session->StartSyncAsset(); }).get();
    ASSERT_TRUE(WaitFor([&]() { return receiver.underway.size() == 2 && receiver.listSignals == 8; }));

    ASSERT_EQ(receiver.users.size(), 1);
    EXPECT_EQ(receiver.users[0].user_id(), 7);
    EXPECT_EQ(receiver.users[0].nick_name(), "客户");
    EXPECT_EQ(session->GetUserId(), 7);
    for (QThread* thread : receiver.threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());

    const TaskList& before = receiver.underway[0];
    const TaskList& after = receiver.underway[1];
    ASSERT_EQ(after.size(), 3);
    QStringList scenes;
    for (const auto& task : after)
        scenes << QString::fromStdString(task->task_id() + ":" + task->scene_name());
    // Equal creation times: greater id first.
    EXPECT_EQ(scenes, QStringList({"C:c", "B:b", "A:new"}));
    // Records once sent never change.
    ASSERT_EQ(before.size(), 2);
    EXPECT_EQ(before[1]->scene_name(), "old");

    // The next request carries the keys of the replies.
    ASSERT_TRUE(fake.WaitForCalls("SyncAsset", 3, 30s));
    const auto third = fake.Calls("SyncAsset")[2].As<bs::SyncAssetReq>();
    EXPECT_EQ(third.basic_asset_key(), "basic-1");
    EXPECT_EQ(third.task_asset_key(), "task-2");
}

TEST_F(SyncAsset, CleanAssetsChangeNothing)
{
    Receiver receiver;
    fake.Push("SyncAsset", UserReply(5, "k1"));
    session->SyncAsset();
    auto clean = SyncReply(0);
    clean.mutable_basic_asset()->set_key("ignored");
    clean.mutable_basic_asset()->mutable_user_info()->set_user_id(99);
    clean.mutable_task_asset()->add_add_task_list()->set_task_id("ignored");
    fake.Push("SyncAsset", clean);
    session->SyncAsset();
    session->SyncAsset();
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.users.size(), 1);
    EXPECT_EQ(receiver.listSignals, 0);
    EXPECT_EQ(session->GetUserId(), 5);
    EXPECT_EQ(fake.Calls("SyncAsset").back().As<bs::SyncAssetReq>().basic_asset_key(), "k1");
}

TEST_F(SyncAsset, GoesOfflineAfterTheFailureLimit)
{
    Receiver receiver;
    fake.Push("SyncAsset", UserReply(3, "k"));
    fake.Set("SyncAsset", FakeVendrel::Reply::Error(grpc::StatusCode::UNAVAILABLE, "down"));
    session->StartSyncAsset();
    // Limit 3: the fourth failure in a row goes offline.
    ASSERT_TRUE(WaitFor([&]() { return !receiver.offline.isEmpty(); }));
    EXPECT_EQ(receiver.offline, QStringList({"网络状态不佳，请重新登录。"}));
    EXPECT_EQ(fake.CallCount("SyncAsset"), 5u);
    EXPECT_EQ(session->GetUserId(), -1);
    // Going offline ends the loop: its end comes, with no call before it.
    ASSERT_TRUE(WaitFor([this]() { return LoopEnds() == 1; }));
    EXPECT_EQ(fake.CallCount("SyncAsset"), 5u);
    // The token stays for the uploads still running.
    session->NotifyTaskUploadSucceed("u");
    bs::NotifyTaskUploadSucceedReq sent =
        fake.Calls("NotifyTaskUploadSucceed").at(0).As<bs::NotifyTaskUploadSucceedReq>();
    EXPECT_EQ(sent.token(), "token-0123456789abcdef-rest");
}

TEST_F(SyncAsset, FailuresBelowTheLimitThenSuccessResetTheCount)
{
    Receiver receiver;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3; ++i)
            fake.Push("SyncAsset", FakeVendrel::Reply::Error(grpc::StatusCode::UNAVAILABLE, "down"));
        fake.Push("SyncAsset", SyncReply(0));
    }
    fake.Set("SyncAsset", SyncReply(100000));
    session->StartSyncAsset();
    ASSERT_TRUE(fake.WaitForCalls("SyncAsset", 9, 30s));
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.offline.isEmpty());
}

TEST_F(SyncAsset, EveryNewSessionCountsFromZero)
{
    Receiver receiver;
    fake.Set("SyncAsset", FakeVendrel::Reply::Error(grpc::StatusCode::UNAVAILABLE, "down"));
    session->StartSyncAsset();
    ASSERT_TRUE(WaitFor([&]() { return receiver.offline.size() == 1; }));
    const auto callsFirst = fake.CallCount("SyncAsset");
    EXPECT_EQ(callsFirst, 4u);

    ASSERT_TRUE(Login().basic().ok());
    session->StartSyncAsset();
    ASSERT_TRUE(WaitFor([&]() { return receiver.offline.size() == 2; }));
    EXPECT_EQ(fake.CallCount("SyncAsset") - callsFirst, 4u);
}

TEST_F(SyncAsset, RefusalGoesOfflineWithTheServiceText)
{
    Receiver receiver;
    fake.Push("SyncAsset", UserReply(3, "k"));
    fake.Push("SyncAsset", Refusal("账号已在别处登录"));
    session->StartSyncAsset();
    ASSERT_TRUE(WaitFor([&]() { return !receiver.offline.isEmpty(); }));
    EXPECT_EQ(receiver.offline, QStringList({"账号已在别处登录"}));
    EXPECT_EQ(session->GetUserId(), -1);
    // Going offline ends the loop: its end comes, with no call before it.
    ASSERT_TRUE(WaitFor([this]() { return LoopEnds() == 1; }));
    EXPECT_EQ(fake.CallCount("SyncAsset"), 2u);
}

TEST_F(SyncAsset, ReplyWithoutBasicIsARefusal)
{
    Receiver receiver;
    fake.Push("SyncAsset", bs::SyncAssetResp());
    session->StartSyncAsset();
    ASSERT_TRUE(WaitFor([&]() { return !receiver.offline.isEmpty(); }));
    EXPECT_EQ(receiver.offline, QStringList({""}));
}

TEST_F(SyncAsset, StopEndsAHangingCallAtOnce)
{
    VendrelTiming timing = VendrelTiming::Get();
    timing.syncDeadline = 20s;
    VendrelTiming::Set(timing);
    Receiver receiver;
    fake.Push("SyncAsset", UserReply(3, "k"));
    fake.Set("SyncAsset", FakeVendrel::Reply::Of(SyncReply(0), 30s));
    session->StartSyncAsset();
    ASSERT_TRUE(fake.WaitForCalls("SyncAsset", 2, 30s));

    QElapsedTimer timer;
    timer.start();
    session->StopSyncAsset();
    // The call hangs for 30 s: ending well before shows the stop cut it.
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(session->GetUserId(), -1);
    QCoreApplication::processEvents();
    // A cancelled call is no failure and no reason to go offline.
    EXPECT_TRUE(receiver.offline.isEmpty());
    EXPECT_EQ(fake.CallCount("SyncAsset"), 2u);
}

TEST_F(SyncAsset, StopDuringTheWaitIsImmediate)
{
    fake.Set("SyncAsset", SyncReply(100000));
    session->StartSyncAsset();
    ASSERT_TRUE(fake.WaitForCalls("SyncAsset", 1, 30s));
    QElapsedTimer timer;
    timer.start();
    session->StopSyncAsset();
    // The wait would last 100000 sync periods: ending well before shows the stop woke it.
    EXPECT_LT(timer.elapsed(), 10000);
}

// Before any start a stop has nothing to stop: it returns while a pass of
// its own, made outside any loop, still waits for the service's reply, and
// leaves that pass alone.
TEST_F(SyncAsset, StopBeforeAnyStartReturnsAtOnce)
{
    fake.Push("SyncAsset", FakeVendrel::Reply::Of(UserReply(8, "k")).Held("pass"));
    auto pass = std::async(std::launch::async, [this]() { session->SyncAsset(); });
    ASSERT_TRUE(WaitFor([this]() { return fake.HeldCount("pass") == 1; }));

    auto stopped = std::async(std::launch::async, [this]() { session->StopSyncAsset(); });
    // The limit only guards against a hang: the reply is let go after it.
    const bool returned = stopped.wait_for(30s) == std::future_status::ready;
    const std::size_t held = fake.HeldCount("pass");
    fake.Release("pass");
    ASSERT_TRUE(returned);
    EXPECT_EQ(held, 1u) << "the stop returned while the pass was held";
    pass.get();
    EXPECT_EQ(session->GetUserId(), 8) << "the pass was not cut short";
}

TEST_F(SyncAsset, WakeUpDuringAPassIsNotLost)
{
    fake.Push("SyncAsset", SyncReply(0));
    // The second pass hangs until released: the wake-up surely comes during it.
    fake.Push("SyncAsset", FakeVendrel::Reply::Of(SyncReply(100000)).Held("pass"));
    fake.Set("SyncAsset", SyncReply(100000));
    session->StartSyncAsset();
    ASSERT_TRUE(WaitFor([this]() { return fake.HeldCount("pass") == 1; }));
    session->SyncAssetNow();
    fake.Release("pass");
    EXPECT_TRUE(fake.WaitForCalls("SyncAsset", 3, 30s));
}

TEST_F(SyncAsset, QuickReLoginRunsExactlyOneLoop)
{
    fake.Set("SyncAsset", SyncReply(1));
    session->StartSyncAsset();
    ASSERT_TRUE(fake.WaitForCalls("SyncAsset", 3, 30s));
    ASSERT_TRUE(Login().basic().ok());
    session->StartSyncAsset();
    ASSERT_TRUE(Login().basic().ok());
    session->StartSyncAsset();
    session->StopSyncAsset();
    // Each of the three loops started has ended: none is left running to call.
    EXPECT_EQ(LoopEnds(), 3u);
}

TEST_F(SyncAsset, LogoutSignalStopsTheLoop)
{
    fake.Push("SyncAsset", UserReply(3, "k"));
    fake.Set("SyncAsset", SyncReply(1));
    session->StartSyncAsset();
    ASSERT_TRUE(fake.WaitForCalls("SyncAsset", 2, 30s));
    EXPECT_EQ(session->GetUserId(), 3);
    // The stop runs behind the wait box before the signal returns.
    emit Controller::Instance()->SglLogout();
    EXPECT_EQ(session->GetUserId(), -1);
    // The loop has ended by now: none is left running to call.
    EXPECT_EQ(LoopEnds(), 1u);
}

} // namespace
