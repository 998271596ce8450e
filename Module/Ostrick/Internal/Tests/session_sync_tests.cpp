// Asset sync: the three modes, the sticky basic flag, the keys sent next,
// serialised syncs, retries, and the task query.
#include <atomic>
#include <thread>

#include "Common/ostrick_timing.h"
#include "session_test_kit.h"

namespace OstrickTest {
namespace {

// One row of a task map, short enough to write inline; reply() turns it into an entry under its
// id.
struct Task {
    std::string id;
    pb::TaskStatus status;
    std::string scene;
};

// Builds an accepted sync reply. The basic asset and its key are filled only when dirty is set,
// and the key comes from the nickname: "n1" gives "bk-n1", which the tests look for in the next
// request.
pb::SyncAssetsResponse reply(pb::SyncMode mode, const std::string& taskKey, const std::vector<Task>& tasks,
                             bool dirty = false, const std::string& nickname = "", quint32 wait = 5)
{
    pb::SyncAssetsResponse r;
    r.mutable_basic()->set_ok(true);
    r.set_waitseconds(wait);
    pb::Assets* a = r.mutable_assets();
    a->set_taskassetssyncmode(mode);
    a->set_taskassetskey(taskKey);
    a->set_basicassetdirty(dirty);
    if (dirty) {
        a->set_basicassetkey("bk-" + nickname);
        a->mutable_basicasset()->set_nickname(nickname);
    }
    for (const Task& t : tasks) {
        pb::ClientTaskEntry& entry = (*a->mutable_taskassets())[t.id];
        entry.set_taskid(t.id);
        entry.set_status(t.status);
        entry.set_scenename(t.scene);
    }
    return r;
}

// Signs in before each test, because a sync sends the user id and token of the session.
class SyncTest : public SessionTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since login() works with the session and the fake server it
        // prepares.
        SessionTest::SetUp();
        login();
    }
    // Runs one sync that is expected to succeed. A failure is recorded here with its text, and the
    // result is also returned so that a test can stop on it. Without a wait pointer the seconds go
    // to a local.
    bool sync(pb::Assets* assets, quint32* wait = nullptr)
    {
        quint32 seconds = 0;
        QString error;
        const bool ok = session()->syncAssets(wait ? wait : &seconds, assets, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
    // Needs at least one recorded sync, because back() on an empty list is undefined.
    pb::SyncAssetsRequest lastRequest() const { return fake->Calls("SyncAssets").back().As<pb::SyncAssetsRequest>(); }
};

TEST_F(SyncTest, ModesKeysAndStickyBasicFlag)
{
    pb::Assets copy;
    quint32 wait = 0;
    fake->Push("SyncAssets",
               reply(pb::All, "k1", {{"A", pb::Rendering, "a"}, {"B", pb::TaskStatus(40), "b"}}, true, "n1", 7));
    ASSERT_TRUE(sync(&copy, &wait));
    EXPECT_EQ(wait, 7u);
    // Nothing has been synced yet, so both keys go out empty, which the first request has to show.
    EXPECT_EQ(lastRequest().basicassetkey(), "");
    EXPECT_EQ(lastRequest().taskassetskey(), "");
    EXPECT_EQ(lastRequest().userid(), 7u);
    EXPECT_EQ(lastRequest().sessiontoken(), "tok-0123456789abcdef/+=&");
    EXPECT_EQ(copy.taskassets().size(), 2u);
    EXPECT_TRUE(copy.basicassetdirty());
    EXPECT_EQ(copy.basicasset().nickname(), "n1");
    // Keys live beside the cache: a copy carries none.
    EXPECT_EQ(copy.basicassetkey(), "");
    EXPECT_EQ(copy.taskassetskey(), "");

    // Range: A replaced whole (its scene is gone), C added, B kept.
    fake->Push("SyncAssets", reply(pb::Range, "k2", {{"A", pb::TaskStatus(60), ""}, {"C", pb::Rendering, "c"}}));
    ASSERT_TRUE(sync(&copy));
    // The keys from the first reply go out with the second request.
    EXPECT_EQ(lastRequest().basicassetkey(), "bk-n1");
    EXPECT_EQ(lastRequest().taskassetskey(), "k1");
    EXPECT_EQ(copy.taskassets().size(), 3u);
    EXPECT_EQ(copy.taskassets().at("A").status(), pb::TaskStatus(60));
    EXPECT_EQ(copy.taskassets().at("A").scenename(), "");
    EXPECT_EQ(copy.taskassets().at("B").scenename(), "b");
    // This reply did not set the flag, yet the copy still has it: once a sync has brought basic
    // data, the flag stays set.
    EXPECT_TRUE(copy.basicassetdirty());
    EXPECT_EQ(copy.basicasset().nickname(), "n1");
    EXPECT_EQ(copy.taskassetssyncmode(), pb::Range);

    // Not: map and task key stay, the copy says Not.
    fake->Push("SyncAssets", reply(pb::Not, "k3", {{"D", pb::Rendering, "d"}}));
    ASSERT_TRUE(sync(&copy));
    EXPECT_EQ(lastRequest().taskassetskey(), "k2");
    EXPECT_EQ(copy.taskassets().size(), 3u);
    EXPECT_EQ(copy.taskassets().count("D"), 0u);
    EXPECT_EQ(copy.taskassetssyncmode(), pb::Not);

    // All with an empty map empties it and still takes the key.
    fake->Push("SyncAssets", reply(pb::All, "k4", {}));
    ASSERT_TRUE(sync(&copy));
    // The request still sends k2, which proves that k3 from the reply before was dropped.
    EXPECT_EQ(lastRequest().taskassetskey(), "k2");
    EXPECT_TRUE(copy.taskassets().empty());
    // A stored key becomes visible only in the following request, so one more sync is needed to
    // see k4.
    fake->Push("SyncAssets", reply(pb::Not, "", {}));
    ASSERT_TRUE(sync(&copy));
    EXPECT_EQ(lastRequest().taskassetskey(), "k4");
    EXPECT_EQ(session()->basicAsset().nickname(), "n1");
}

TEST_F(SyncTest, TaskRenderingByStatus)
{
    pb::Assets copy;
    fake->Push(
        "SyncAssets",
        reply(pb::All, "k", {{"r", pb::Rendering, ""}, {"o", pb::TaskStatus(40), ""}, {"c", pb::TaskStatus(60), ""}}));
    ASSERT_TRUE(sync(&copy));
    // Rendering is the only status here that counts; the two others and an id missing from the map
    // give false.
    const struct {
        const char* id;
        bool rendering;
    } cases[] = {{"r", true}, {"o", false}, {"c", false}, {"unknown", false}};
    for (const auto& c : cases)
        EXPECT_EQ(session()->isTaskRendering(c.id), c.rendering) << c.id;
}

TEST_F(SyncTest, ConcurrentSyncsAreSerialised)
{
    // The first call is held until the test lets it go; its deadline is far
    // beyond the test's waits.
    OstrickTiming timing = OstrickTiming::Get();
    timing.callDeadline = std::chrono::seconds(120);
    timing.shortCallDeadline = std::chrono::seconds(120);
    OstrickTiming::Set(timing);
    // The answer is held back until Release("first"), which lets the test act during the call. The
    // second reply is a Range without tasks, so A has to survive it.
    fake->Push("SyncAssets", FakeGrpc::Reply::Of(reply(pb::All, "k1", {{"A", pb::Rendering, ""}})).Held("first"));
    fake->Push("SyncAssets", reply(pb::Range, "k2", {}));
    pb::Assets first, second;
    // Atomic because the sync thread writes it while the test thread reads it.
    std::atomic<bool> firstEnded{false};
    std::thread a([&] {
        sync(&first);
        firstEnded = true;
    });
    // The reads below prove something only once the first call has reached the server and is
    // waiting there.
    ASSERT_TRUE(fake->WaitForCalls("SyncAssets", 1, std::chrono::seconds(30)));
    // A reader never waits out the call in flight: it returns while the
    // call's answer is still held.
    EXPECT_FALSE(session()->isTaskRendering("A"));
    session()->basicAsset();
    EXPECT_FALSE(firstEnded);
    // The second sync starts while the first is held: it follows the first's
    // answer, with the key that answer brought.
    std::thread b([&] { sync(&second); });
    fake->Release("first");
    a.join();
    b.join();
    const auto calls = fake->Calls("SyncAssets");
    ASSERT_EQ(calls.size(), 2u);
    // k1 arrives only with the first answer. A second sync that had not waited would have sent an
    // empty key.
    EXPECT_EQ(calls[1].As<pb::SyncAssetsRequest>().taskassetskey(), "k1");
    EXPECT_TRUE(session()->isTaskRendering("A"));
}

TEST_F(SyncTest, ThirtyTransportFailuresFifteenPauses)
{
    fake->Set("SyncAssets", FakeGrpc::Reply::Error(grpc::StatusCode::UNAVAILABLE, "down"));
    // The start values of wait and copy show that a failed sync leaves the caller's outputs alone;
    // only the error text is written.
    quint32 wait = 99;
    pb::Assets copy;
    copy.set_taskassetskey("caller's");
    QString error;
    EXPECT_FALSE(session()->syncAssets(&wait, &copy, &error));
    EXPECT_EQ(error, "网络状态不佳，请重新登录客户端。");
    EXPECT_EQ(fake->CallCount("SyncAssets"), 30u);
    // Two attempts share one pause, so thirty attempts give fifteen.
    EXPECT_EQ(pauseCount(), 15);
    EXPECT_EQ(logs->LinesStartingWith("SessionRe::syncAssets 失败 ").size(), 30u);
    // Attempts are numbered from 0, so the last of thirty is 29.
    EXPECT_EQ(logs->LinesStartingWith("SessionRe::syncAssets 失败 29").size(), 1u);
    // Logged once for two attempts, like the pauses.
    EXPECT_EQ(logs->LinesStartingWith("Sync Assets Net Error: ").size(), 15u);
    EXPECT_EQ(wait, 99u);
    EXPECT_EQ(copy.taskassetskey(), "caller's");
}

TEST_F(SyncTest, RefusalEndsAtOnce)
{
    pb::SyncAssetsResponse refused;
    // The ok field is left unset, which protobuf reads as false, so the reply counts as a refusal.
    refused.mutable_basic()->set_msg("会话已过期");
    fake->Push("SyncAssets", refused);
    quint32 wait = 0;
    pb::Assets copy;
    QString error;
    EXPECT_FALSE(session()->syncAssets(&wait, &copy, &error));
    EXPECT_EQ(error, "会话已过期");
    // A refusal is an answer and not a transport failure, so there is no second attempt and the
    // server's text is passed on unchanged.
    EXPECT_EQ(fake->CallCount("SyncAssets"), 1u);
    EXPECT_EQ(logs->LinesStartingWith("服务器返回错误: 会话已过期").size(), 1u);
}

} // namespace
} // namespace OstrickTest
