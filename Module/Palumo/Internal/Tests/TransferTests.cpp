// The transfer dialog: the download quota, the storage-use worker's merging
// (with a measurement the test holds in flight), the real measurement against
// moto, prompt destruction, and a screenshot with a finished and a running
// transfer.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>

#include <Utils/MessageBoxSink.h>
#include <Utils/S3TransferCard.h>
#include <Utils/S3TransferView.h>

#include "Controller.h"
#include "Main/LogCapture.h"
#include "NetDiskTestKit.h"
#include "WgtPalumoTransfer.h"

namespace PalumoTest {
namespace {

using Entry = std::pair<std::string, std::string>; // bucket, prefix

// A measurement that records each call and, while held, keeps the first call
// after Hold() waiting until Release().
class HeldMeasure {
public:
    WgtPalumoTransfer::Measure Function()
    {
        return [this](const Sync::Context::Type& context, const S3::Auth::Type&, const std::string&,
                      const std::string& prefix) -> std::expected<int64_t, std::string> {
            std::unique_lock lock(mutex);
            prefixes.push_back(prefix);
            changed.notify_all();
            if (holding) {
                holding = false;
                // Cancellation has no hook into this wait: look at it often.
                while (!released && !context->IsCancelled())
                    changed.wait_for(lock, std::chrono::milliseconds(5));
                released = false;
            }
            if (!failure.empty())
                return std::unexpected(failure);
            return int64_t(100 * prefixes.size());
        };
    }
    void Hold()
    {
        std::lock_guard lock(mutex);
        holding = true;
    }
    void Release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool WaitForCalls(size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&]() { return prefixes.size() >= count; });
    }
    std::vector<std::string> Prefixes()
    {
        std::lock_guard lock(mutex);
        return prefixes;
    }
    void Fail(const std::string& text)
    {
        std::lock_guard lock(mutex);
        failure = text;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> prefixes;
    bool holding = false;
    bool released = false;
    std::string failure;
};

class WgtPalumoTransferTest : public NetDiskTest {
protected:
    void SetUp() override
    {
        NetDiskTest::SetUp();
        transfer = new WgtPalumoTransfer(); // owned by the host
        transfer->SetMeasure(held.Function());
    }
    void SignInAs(int userId, const pb::UserRights& rights = {})
    {
        pb::SignInResp reply = MotoSignInReply(userId);
        *reply.mutable_userrights() = rights;
        ASSERT_TRUE(SignIn(reply).basic().ok());
    }
    // Queues a request for `region` and holds its measurement in flight.
    void HoldFirst(int region)
    {
        held.Hold();
        QueueFor(region);
        ASSERT_TRUE(held.WaitForCalls(1));
    }
    void QueueFor(int region)
    {
        Controller::Instance()->region = region;
        transfer->QueueStorageUsed();
    }
    std::vector<int> ReportedRegions() const
    {
        std::vector<int> regions;
        for (const auto& call : fake.Calls("UpdateUserRightsOss"))
            regions.push_back(call.As<pb::UpdateUserRightsOssReq>().ossarea());
        return regions;
    }

    WgtPalumoTransfer* transfer = nullptr;
    HeldMeasure held;
};

TEST_F(WgtPalumoTransferTest, DownloadQuota)
{
    struct Case {
        int64_t used;
        int64_t quota;
        int64_t size;
        bool internal;
        bool allowed;
    };
    const Case cases[] = {
        {200, 1000, 800, false, true},  // exactly the remaining traffic
        {200, 1000, 801, false, false}, // one byte more
        {1001, 1000, 0, false, false},  // usage above the quota refuses even nothing
        {1001, 1000, 5000, true, true}, // internal users are never refused
        {0, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        pb::UserRights rights;
        rights.set_clientdownloadsize(c.used);
        rights.set_clientdownloadsizequota(c.quota);
        SignInAs(7, rights);
        Controller::Instance()->internalUser = c.internal;
        const auto checked = WgtPalumoTransfer::CheckDownloadQuota(c.size);
        EXPECT_EQ(checked.has_value(), c.allowed) << c.used << "/" << c.quota << " size " << c.size;
        if (!checked) {
            EXPECT_EQ(checked.error(), "可下载流量不足，请联系客服处理。");
        }
        Controller::Instance()->internalUser = false;
        session->StopSyncAsset();
    }
}

TEST_F(WgtPalumoTransferTest, RefusedDownloadShowsOnItsCardAndReportsNothing)
{
    Put("u7/a.txt", "12345");
    pb::UserRights rights;
    rights.set_clientdownloadsize(0);
    rights.set_clientdownloadsizequota(4);
    SignInAs(7, rights);
    QTemporaryDir out;
    auto auth = S3::Auth::New(moto.accessKey.toStdString(), moto.secretKey.toStdString(), moto.endpoint.toStdString(),
                              moto.region.toStdString(), false);
    S3TransferView* view = transfer->GetTransferView();
    view->Download(auth, bucket, "u7/", {{"u7/a.txt", 5}}, out.path());
    ASSERT_TRUE(WaitFor([&]() { return view->Cards()[0]->GetState() == S3TransferCard::State::Failed; }));
    EXPECT_EQ(view->Cards()[0]->Message(), "可下载流量不足，请联系客服处理。");
    EXPECT_FALSE(QFile::exists(out.filePath("a.txt")));

    // Within the quota: saved, and the bytes reported as download traffic.
    view->Download(auth, bucket, "u7/", {{"u7/a.txt", 5}}, out.filePath("second"));
    // (the quota check reads the rights as they are: 5 > 4 still refuses)
    ASSERT_TRUE(WaitFor([&]() { return view->Cards()[0]->GetState() == S3TransferCard::State::Failed; }));
    rights.set_clientdownloadsizequota(10);
    SignInAs(7, rights);
    view->Download(auth, bucket, "u7/", {{"u7/a.txt", 5}}, out.filePath("third"));
    ASSERT_TRUE(fake.WaitForCalls("AddClientDownloadSize", 1, std::chrono::seconds(30)));
    EXPECT_EQ(fake.Calls("AddClientDownloadSize")[0].As<pb::AddClientDownloadSizeReq>().size(), 5);
    EXPECT_TRUE(QFile::exists(out.filePath("third/a.txt")));
}

TEST_F(WgtPalumoTransferTest, RequestsWaitingForOneRegionMergeIntoOneMeasurement)
{
    SignInAs(7);
    HoldFirst(31);
    for (int i = 0; i < 3; ++i)
        QueueFor(31); // three uploads while the first measurement runs
    held.Release();
    ASSERT_TRUE(fake.WaitForCalls("UpdateUserRightsOss", 2, std::chrono::seconds(30)));
    // A marker request for the other region: a third measurement of region 31
    // would have come before it.
    QueueFor(1);
    ASSERT_TRUE(fake.WaitForCalls("UpdateUserRightsOss", 3, std::chrono::seconds(30)));
    EXPECT_EQ(held.Prefixes(), std::vector<std::string>({"u7/", "u7/", "r1/"}));
    EXPECT_EQ(ReportedRegions(), std::vector<int>({31, 31, 1}));
    const auto last = fake.Calls("UpdateUserRightsOss")[1].As<pb::UpdateUserRightsOssReq>();
    EXPECT_EQ(last.storagesize(), 200);
    EXPECT_EQ(last.userid(), 7);
}

TEST_F(WgtPalumoTransferTest, TwoRegionsAreBothMeasuredInQueueOrder)
{
    SignInAs(7);
    HoldFirst(31);
    QueueFor(1);
    QueueFor(31);
    QueueFor(1);
    held.Release();
    ASSERT_TRUE(fake.WaitForCalls("UpdateUserRightsOss", 3, std::chrono::seconds(30)));
    // A marker request: any further measurement would have come before it.
    QueueFor(1);
    ASSERT_TRUE(fake.WaitForCalls("UpdateUserRightsOss", 4, std::chrono::seconds(30)));
    EXPECT_EQ(held.Prefixes(), std::vector<std::string>({"u7/", "r1/", "u7/", "r1/"}));
    EXPECT_EQ(ReportedRegions(), std::vector<int>({31, 1, 31, 1}));
}

TEST_F(WgtPalumoTransferTest, PreviousUsersEntriesAndFiguresAreDropped)
{
    SignInAs(7);
    HoldFirst(31);
    QueueFor(1);
    QueueFor(31);
    session->StopSyncAsset(); // signed out; another customer signs in
    SignInAs(8);
    held.Release();

    // The new customer's own request goes through; user 7's queued requests
    // and held figure would have come before it.
    QueueFor(1);
    ASSERT_TRUE(fake.WaitForCalls("UpdateUserRightsOss", 1, std::chrono::seconds(30)));
    EXPECT_EQ(held.Prefixes(), std::vector<std::string>({"u7/", "r1/"}));
    ASSERT_EQ(fake.CallCount("UpdateUserRightsOss"), 1u) << "user 7's figure is not booked to user 8";
    EXPECT_EQ(fake.Calls("UpdateUserRightsOss")[0].As<pb::UpdateUserRightsOssReq>().userid(), 8);
}

TEST_F(WgtPalumoTransferTest, FailingMeasurementLogsBucketAndErrorAndReportsNothing)
{
    SignInAs(7);
    TestKit::LogCapture log;
    held.Fail("HTTP 500 InternalError");
    QueueFor(31);
    ASSERT_TRUE(WaitFor([&]() { return !log.Messages(google::GLOG_ERROR).empty(); }));
    const auto errors = log.Messages(google::GLOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "获取前缀大小失败 " + bucket.toStdString() + " HTTP 500 InternalError");
    // A marker request that succeeds: a report of the failed one would have come first.
    held.Fail("");
    QueueFor(1);
    ASSERT_TRUE(fake.WaitForCalls("UpdateUserRightsOss", 1, std::chrono::seconds(30)));
    EXPECT_EQ(ReportedRegions(), std::vector<int>({1}));
}

TEST_F(WgtPalumoTransferTest, MeasuresTheRealPrefixInMoto)
{
    Put("u7/a.bin", QByteArray(1000, 'a'));
    Put("u7/d/b.bin", QByteArray(234, 'b'));
    Put("r1/elsewhere.bin", QByteArray(5000, 'c'));
    auto* real = new WgtPalumoTransfer(); // the default measurement
    SignInAs(7);
    Controller::Instance()->region = 31;
    real->QueueStorageUsed();
    ASSERT_TRUE(fake.WaitForCalls("UpdateUserRightsOss", 1, std::chrono::seconds(30)));
    EXPECT_EQ(fake.Calls("UpdateUserRightsOss")[0].As<pb::UpdateUserRightsOssReq>().storagesize(), 1234);
}

TEST_F(WgtPalumoTransferTest, DestroyingReturnsAtOnce)
{
    SignInAs(7);
    QElapsedTimer timer;
    timer.start();
    delete transfer; // the worker idles on its queue
    // A generous bound: a worker that is not woken would never return.
    EXPECT_LT(timer.elapsed(), 5000);

    transfer = new WgtPalumoTransfer();
    transfer->SetMeasure(held.Function());
    HoldFirst(31);
    timer.restart();
    delete transfer; // a measurement in flight is cancelled
    // The held measurement never ends unless cancelled: any return shows the cancel.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(fake.CallCount("UpdateUserRightsOss"), 0u);
}

TEST_F(WgtPalumoTransferTest, ScreenshotWithAFinishedAndARunningTransfer)
{
    Put("u7/场景/scene.max", QByteArray(300000, 's'));
    Put("u7/贴图/wood.png", QByteArray(200000, 'w'));
    Put("u7/贴图/stone.png", QByteArray(100000, 'w'));
    pb::UserRights rights;
    rights.set_clientdownloadsizequota(int64_t(1) << 40);
    pb::AddClientDownloadSizeResp reported;
    reported.mutable_basic()->set_ok(true);
    *reported.mutable_userrights() = rights;
    fake.Set("AddClientDownloadSize", reported);
    SignInAs(7, rights);
    auto auth = S3::Auth::New(moto.accessKey.toStdString(), moto.secretKey.toStdString(), moto.endpoint.toStdString(),
                              moto.region.toStdString(), false);
    QTemporaryDir out;
    S3TransferView* view = transfer->GetTransferView();
    view->Download(auth, bucket, "u7/", {{"u7/场景/scene.max", 300000}}, out.path());
    ASSERT_TRUE(WaitFor([&]() { return view->Cards()[0]->GetState() == S3TransferCard::State::Done; }));

    // The second batch stops after its first file until the shot is taken.
    std::mutex mutex;
    std::condition_variable changed;
    bool go = false;
    view->SetDownloadedCallback([&](qint64) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&]() { return go; });
    });
    view->Download(auth, bucket, "u7/", {{"u7/贴图/stone.png", 100000}, {"u7/贴图/wood.png", 200000}}, out.path());
    ASSERT_TRUE(WaitFor([&]() { return view->Cards()[0]->Message().startsWith("97.66KB/"); }))
        << view->Cards()[0]->Message().toStdString();
    const QImage shot = ScreenshotWithSheet(transfer, "PalumoTransfer");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(962, 716));
    // The running card's bar is filled from the left in the sheet's teal.
    auto* bar = view->Cards()[0]->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(TestKit::PixelOf(shot, transfer, bar, QPoint(3, bar->height() / 2)), QColor(0, 146, 132));
    {
        std::lock_guard lock(mutex);
        go = true;
    }
    changed.notify_all();
    ASSERT_TRUE(WaitFor([&]() { return view->Cards()[0]->GetState() == S3TransferCard::State::Done; }));
}

} // namespace
} // namespace PalumoTest
