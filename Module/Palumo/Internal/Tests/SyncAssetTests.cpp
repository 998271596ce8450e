// The asset-sync loop against the fake service: merging, ordering, going
// offline, waking, stopping and restarting.
#include <QElapsedTimer>
#include <QSignalSpy>

#include <future>
#include <mutex>

#include "Controller.h"
#include "PalumoTestKit.h"
#include "PalumoTiming.h"

namespace PalumoTest {
namespace {

pb::ClientAssetResp Good()
{
    pb::ClientAssetResp reply;
    reply.mutable_basic()->set_ok(true);
    return reply;
}

QStringList Ids(const QList<std::shared_ptr<pb::TaskInfo>>& list)
{
    QStringList ids;
    for (const auto& node : list)
        ids << QString::fromStdString(node->taskid());
    return ids;
}

class SessionSyncAsset : public PalumoTest {
protected:
    void SetUp() override
    {
        PalumoTest::SetUp();
        QObject::connect(Controller::Instance(), &Controller::SglTaskChanged, &context,
                         [this](QList<std::shared_ptr<pb::TaskInfo>> list) { lists << Ids(list); });
        QObject::connect(Controller::Instance(), &Controller::SglOffline, &context,
                         [this](QString reason) { offline << reason; });
    }
    void SetSyncSecond(std::chrono::milliseconds second)
    {
        PalumoTiming timing = PalumoTiming::Get();
        timing.syncSecond = second;
        PalumoTiming::Set(timing);
    }
    // Runs the slots already queued to the test (the loop's signals): a call
    // queued behind them comes after.
    void DeliverQueued()
    {
        bool delivered = false;
        QMetaObject::invokeMethod(
            &context, [&]() { delivered = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(WaitFor([&]() { return delivered; }));
    }
    QObject context;
    QList<QStringList> lists;
    QStringList offline;
};

struct MergeCase {
    const char* name;
    std::vector<pb::TaskInfo> append;
    std::vector<std::string> remove;
    bool dirtyUser;
    std::optional<QStringList> expected; // nothing: no SglTaskChanged
};

TEST_F(SessionSyncAsset, MergeTable)
{
    const std::vector<MergeCase> cases = {
        {"append and delete", {Node("c", 3)}, {"a"}, false, QStringList({"c", "b"})},
        {"replace in place", {Node("b", 9)}, {}, false, QStringList({"b", "c"})},
        {"in both lists", {Node("d", 4)}, {"d"}, false, QStringList({"b", "c"})},
        {"delete of an unknown id", {}, {"zz"}, false, QStringList({"b", "c"})},
        {"empty reply", {}, {}, false, std::nullopt},
        {"dirty user only", {}, {}, true, std::nullopt},
    };
    QSignalSpy users(Controller::Instance(), &Controller::SglUserChanged);
    SignIn(SignInReply({Node("a", 1), Node("b", 2)}));
    ASSERT_TRUE(WaitFor([&]() { return !lists.isEmpty(); }));
    EXPECT_EQ(lists.takeLast(), QStringList({"b", "a"}));
    users.clear();

    for (const auto& c : cases) {
        pb::ClientAssetResp reply = Good();
        for (const auto& node : c.append)
            *reply.mutable_clientasset()->mutable_taskasset()->add_append() = node;
        for (const auto& id : c.remove)
            reply.mutable_clientasset()->mutable_taskasset()->add_delete_()->set_taskid(id);
        if (c.dirtyUser) {
            reply.mutable_clientasset()->mutable_userasset()->set_isdirty(true);
            reply.mutable_clientasset()->mutable_userasset()->mutable_userinfo()->set_nickname("Bo");
        }
        const std::size_t before = fake.CallCount("ClientAsset");
        fake.Push("ClientAsset", reply);
        session->SyncAssetNow();
        ASSERT_TRUE(fake.WaitForCalls("ClientAsset", before + 1, std::chrono::seconds(30))) << c.name;
        // A marker round with no changes: the case's round has finished and
        // sent its signals before it starts.
        fake.Push("ClientAsset", Good());
        session->SyncAssetNow();
        ASSERT_TRUE(fake.WaitForCalls("ClientAsset", before + 2, std::chrono::seconds(30))) << c.name;
        DeliverQueued();
        if (c.expected) {
            ASSERT_EQ(lists.size(), 1) << c.name;
            EXPECT_EQ(lists.takeLast(), *c.expected) << c.name;
        } else {
            EXPECT_TRUE(lists.isEmpty()) << c.name;
        }
        EXPECT_EQ(users.count(), c.dirtyUser ? 1 : 0) << c.name;
        users.clear();
    }
    EXPECT_EQ(session->GetUserId(), 7) << "a dirty user record leaves the user id";
}

TEST_F(SessionSyncAsset, OrderNewestFirstThenGreaterIdFirst)
{
    SignIn(SignInReply({Node("b10", 5), Node("b2", 5), Node("old", 1), Node("new", 9)}));
    ASSERT_TRUE(WaitFor([&]() { return !lists.isEmpty(); }));
    EXPECT_EQ(lists.last(), QStringList({"new", "b2", "b10", "old"}));
}

TEST_F(SessionSyncAsset, FailuresInARowThenOffline)
{
    SetSyncSecond(std::chrono::milliseconds(2));
    const auto failure = FakePalumo::Reply::Error(grpc::StatusCode::UNAVAILABLE, "net down");
    // 60 failures, one success that starts the count again, then failures only.
    for (int i = 0; i < 60; ++i)
        fake.Push("ClientAsset", failure);
    fake.Push("ClientAsset", Good());
    fake.Set("ClientAsset", failure);
    std::atomic<std::size_t> callsAtOffline{0};
    QObject::connect(
        Controller::Instance(), &Controller::SglOffline, &context,
        [&]() { callsAtOffline = fake.CallCount("ClientAsset"); }, Qt::DirectConnection);
    SignIn();
    ASSERT_TRUE(WaitFor([&]() { return !offline.isEmpty() && callsAtOffline > 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(offline, QStringList({"网络状态不佳，请重新登录。"}));
    EXPECT_EQ(callsAtOffline, 61u + 121u);
    ASSERT_TRUE(WaitFor([&]() { return session->GetUserId() == -1; }));
    // The loop clears the user as its last step: no call can follow.
    EXPECT_EQ(fake.CallCount("ClientAsset"), callsAtOffline.load()) << "the loop has ended";
}

TEST_F(SessionSyncAsset, AFreshSessionStartsCountingAtZero)
{
    SetSyncSecond(std::chrono::milliseconds(2));
    fake.Set("ClientAsset", FakePalumo::Reply::Error(grpc::StatusCode::UNAVAILABLE, "net down"));
    SignIn();
    ASSERT_TRUE(WaitFor([&]() { return !offline.isEmpty(); }, std::chrono::seconds(30)));
    const std::size_t first = fake.CallCount("ClientAsset");
    SignIn();
    ASSERT_TRUE(fake.WaitForCalls("ClientAsset", first + 5, std::chrono::seconds(30)));
    DeliverQueued();
    EXPECT_EQ(offline.size(), 1) << "a new session does not end at its first failure";
}

struct EndCase {
    const char* name;
    FakePalumo::Reply reply;
    QString reason;
};

TEST_F(SessionSyncAsset, ServiceEndsTheSessionAtOnce)
{
    pb::ClientAssetResp refused;
    refused.mutable_basic()->set_msg("账号已在别处登录");
    const std::vector<EndCase> cases = {
        {"token rejected", FakePalumo::Reply::Error(grpc::StatusCode::UNAUTHENTICATED, "token expired"),
         "token expired"},
        {"basic.ok false", FakePalumo::Reply::Of(refused), "账号已在别处登录"},
        {"no basic", FakePalumo::Reply::Of(pb::ClientAssetResp()), ""},
    };
    for (const auto& c : cases) {
        offline.clear();
        fake.Push("ClientAsset", c.reply);
        SignIn();
        session->SyncAssetNow();
        ASSERT_TRUE(WaitFor([&]() { return !offline.isEmpty(); })) << c.name;
        EXPECT_EQ(offline, QStringList({c.reason})) << c.name;
        EXPECT_TRUE(WaitFor([&]() { return session->GetUserId() == -1; })) << c.name;
    }
}

TEST_F(SessionSyncAsset, SyncNowDuringTheWaitCallsAtOnce)
{
    // The loop's first wait is 8 minutes: a call within the test is the
    // woken one.
    SetSyncSecond(std::chrono::seconds(60));
    SignIn();
    ASSERT_TRUE(LoopSleeps());
    EXPECT_EQ(fake.CallCount("ClientAsset"), 0u);
    session->SyncAssetNow();
    EXPECT_TRUE(fake.WaitForCalls("ClientAsset", 1, std::chrono::seconds(30)));
}

TEST_F(SessionSyncAsset, SyncNowDuringARoundIsKept)
{
    // The loop waits 8 minutes between rounds: a second call within the
    // test is the kept wake.
    SetSyncSecond(std::chrono::seconds(60));
    fake.Push("ClientAsset", FakePalumo::Reply::Of(Good()).Held("round"));
    SignIn();
    session->SyncAssetNow();
    ASSERT_TRUE(fake.WaitForCalls("ClientAsset", 1, std::chrono::seconds(30)));
    session->SyncAssetNow(); // while the service holds the round
    fake.Release("round");
    EXPECT_TRUE(fake.WaitForCalls("ClientAsset", 2, std::chrono::seconds(30)));
}

TEST_F(SessionSyncAsset, StopReturnsQuicklyDuringAWaitAndAHangingCall)
{
    // Bounds well below the loop's 40 s wait; the call hangs until the
    // service stops.
    SetSyncSecond(std::chrono::seconds(5));
    PalumoTiming timing = PalumoTiming::Get();
    timing.shortDeadline = std::chrono::seconds(20);
    PalumoTiming::Set(timing);

    SignIn();
    QElapsedTimer clock;
    clock.start();
    session->StopSyncAsset();
    EXPECT_LT(clock.elapsed(), 10000) << "stop during the wait";
    EXPECT_EQ(session->GetUserId(), -1);

    fake.Set("ClientAsset", FakePalumo::Reply::Of(Good()).Held("hang"));
    SignIn();
    session->SyncAssetNow();
    ASSERT_TRUE(fake.WaitForCalls("ClientAsset", 1, std::chrono::seconds(30)));
    clock.restart();
    EXPECT_TRUE(session->Shutdown(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    EXPECT_LT(clock.elapsed(), 10000) << "teardown during a hanging call";
    DeliverQueued();
    EXPECT_TRUE(offline.isEmpty()) << "a cancelled call is no failure";
}

TEST_F(SessionSyncAsset, ShutdownCancelsTheCallsInFlightAndSendsNoMore)
{
    PalumoTiming timing = PalumoTiming::Get();
    timing.callDeadline = std::chrono::seconds(30);
    PalumoTiming::Set(timing);
    SignIn();
    // The call hangs until the service stops.
    fake.Push("ListNodes", FakePalumo::Reply::Of(pb::ListNodesResp()).Held("hang"));
    auto listed = std::async(std::launch::async, [this]() { return session->ListNodes(pb::TENCENT_SHANGHAI); });
    ASSERT_TRUE(fake.WaitForCalls("ListNodes", 1, std::chrono::seconds(30)));

    QElapsedTimer clock;
    clock.start();
    // Bounds with a wide margin: the call would never end.
    EXPECT_TRUE(session->Shutdown(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    ASSERT_EQ(listed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(listed.get().basic().ok());

    const pb::ListNodesResp after = session->ListNodes(pb::TENCENT_SHANGHAI);
    EXPECT_FALSE(after.basic().ok());
    EXPECT_EQ(fake.CallCount("ListNodes"), 1u) << "nothing goes out after the end";
}

TEST_F(SessionSyncAsset, SignInRightAfterGoingOfflineRunsOneLoop)
{
    std::mutex mutex;
    std::vector<qint64> times;
    QElapsedTimer clock;
    clock.start();
    fake.SetHandler("ClientAsset", [&](const FakePalumo::CallRecord&) {
        std::lock_guard lock(mutex);
        times.push_back(clock.elapsed());
        return FakePalumo::Reply::Of(Good());
    });
    fake.Push("ClientAsset", FakePalumo::Reply::Error(grpc::StatusCode::UNAUTHENTICATED, "bye"));
    SignIn();
    session->SyncAssetNow();
    ASSERT_TRUE(WaitFor([&]() { return !offline.isEmpty(); }));
    // At once, while the old loop still waits its last second.
    QElapsedTimer signIn;
    signIn.start();
    SignIn();
    // The old loop's last wait is a few short seconds: a wide margin.
    EXPECT_LT(signIn.elapsed(), 10000);
    {
        std::lock_guard lock(mutex);
        times.clear();
    }
    // Enough calls to show one loop's rhythm; two loops would crowd them.
    ASSERT_TRUE(WaitFor([&]() {
        std::lock_guard lock(mutex);
        return times.size() >= 6u;
    }));
    std::lock_guard lock(mutex);
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 100) << "two loops would call in between";
    EXPECT_EQ(session->GetUserId(), 7);
}

// Without a loop a stop has nothing to wait for, not even a call of the
// session that hangs meanwhile: it returns while the service still holds
// that call's reply, and leaves the call alone.
TEST_F(SessionSyncAsset, StopWithoutALoopReturnsAtOnce)
{
    // A refused sign-in connects and starts no loop.
    ASSERT_FALSE(SignIn(Refused<pb::SignInResp>("密码错误")).basic().ok());
    pb::ListNodesResp listedReply;
    listedReply.mutable_basic()->set_ok(true);
    fake.Push("ListNodes", FakePalumo::Reply::Of(listedReply).Held("elsewhere"));
    auto listed = std::async(std::launch::async, [this]() { return session->ListNodes(pb::TENCENT_SHANGHAI); });
    ASSERT_TRUE(WaitFor([&]() { return fake.HeldCount("elsewhere") == 1; }));

    auto stopped = std::async(std::launch::async, [this]() { session->StopSyncAsset(); });
    // The limit only guards against a hang: the reply is let go after it.
    const bool returned = stopped.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    const std::size_t held = fake.HeldCount("elsewhere");
    fake.Release("elsewhere");
    ASSERT_TRUE(returned);
    EXPECT_EQ(held, 1u) << "the stop returned while the call was held";
    EXPECT_EQ(session->GetUserId(), -1);
    EXPECT_TRUE(listed.get().basic().ok()) << "the call was not cut short";
}

} // namespace
} // namespace PalumoTest
