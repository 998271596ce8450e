// The net disk page: sizes, gauges, the browser re-pointed at each region,
// storage reports queued only for a new region, the side panel; signed in
// against the fake service with storage in moto.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <mutex>

#include <Utils/MessageBoxSink.h>
#include <Utils/RoundProgressBar.h>
#include <Utils/S3ObjectView.h>

#include "Controller.h"
#include "NetDiskTestKit.h"
#include "WgtPalumoNetDisk.h"
#include "WgtPalumoTransfer.h"

namespace PalumoTest {
namespace {

// The first step divides by 1024, the later ones by 1000: 1048576 bytes are 1024K, hence 1.02M.
// The cases sit on the unit borders. 1024000 bytes, exactly 1000K, already read as 1.00M, while
// 1024000000, exactly 1000M, stay in M and one byte more gives G. T is the largest unit, so huge
// sizes just grow in it, and zero is a dash.
TEST(WgtPalumoNetDiskFormat, SizesAsTheGaugesShowThem)
{
    const std::pair<int64_t, const char*> cases[] = {
        {0, "-"},
        {1, "0.00K"},
        {512, "0.50K"},
        {1023999, "1000.00K"},
        {1024000, "1.00M"},
        {1048576, "1.02M"},
        {1024000000, "1000.00M"},
        {1024000001, "1.00G"},
        {1073741824, "1.05G"},
        {5368709120, "5.24G"},
        {1024000000001, "1.00T"},
        {int64_t(1) << 60, "1125899.91T"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(WgtPalumoNetDisk::FormatSize(bytes), text) << bytes;
}

// Places the page in the host and replaces the transfer dialog's measuring with a stub, so a test
// can compare the prefixes measured with the reports the service received.
class WgtPalumoNetDiskTest : public NetDiskTest {
protected:
    void SetUp() override
    {
        NetDiskTest::SetUp();
        page = new WgtPalumoNetDisk(nullptr);
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the host the page's parent, so the host deletes the page and the
        // fixture keeps plain pointers.
        layout->addWidget(page);
        host->resize(1000, 640);
        transfer = host->findChild<WgtPalumoTransfer*>();
        view = page->findChild<S3ObjectView*>("wgtView");
        ASSERT_TRUE(transfer && view);
        // Each measurement is counted and answered at once.
        transfer->SetMeasure([this](const Sync::Context::Type&, const S3::Auth::Type&, const std::string&,
                                    const std::string& prefix) -> std::expected<int64_t, std::string> {
            // This runs on the dialog's worker while the test body may read `measured`, so both
            // sides take the mutex.
            std::lock_guard lock(mutex);
            measured.push_back(prefix);
            return 42;
        });
    }
    // Rights with the storage of region 31 and the download traffic.
    static pb::UserRights Rights(int64_t stored, int64_t storeQuota, int64_t downloaded, int64_t downloadQuota)
    {
        pb::UserRights rights;
        rights.set_clientdownloadsize(downloaded);
        rights.set_clientdownloadsizequota(downloadQuota);
        auto& oss = (*rights.mutable_userrightsoss())[31];
        oss.set_storagesize(stored);
        oss.set_storagesizequota(storeQuota);
        return rights;
    }
    // The same rights go into the sign-in reply and the answer to storage reports. A region change
    // can queue such a report, and a different answer would alter the figures under test.
    void SignInWith(const pb::UserRights& rights)
    {
        pb::SignInResp reply = MotoSignInReply();
        *reply.mutable_userrights() = rights;
        // Storage reports answer with the same rights.
        pb::UpdateUserRightsOssResp reported;
        reported.mutable_basic()->set_ok(true);
        *reported.mutable_userrights() = rights;
        fake.Set("UpdateUserRightsOss", reported);
        ASSERT_TRUE(SignIn(reply).basic().ok());
    }
    // Switches the region the way the main page does and waits for the listing.
    void ChangeRegion(int region)
    {
        // The spy exists before the change, so a listing that finishes early is still counted.
        QSignalSpy listed(view, &S3ObjectView::SglListed);
        Controller* controller = Controller::Instance();
        // For the current region the signal is emitted by hand, so a repeated region does not
        // depend on SetRegion announcing an unchanged value.
        if (controller->region == region)
            emit controller->SglRegionChanged();
        else
            controller->SetRegion(region);
        ASSERT_TRUE(WaitFor([&]() { return listed.count() > 0; }));
    }
    QString Text(const char* name) const { return page->findChild<QLabel*>(name)->text(); }
    // The value is a percentage: 512 of 1024000 bytes is 0.05, not 0.0005.
    float Gauge(const char* name) const { return page->findChild<RoundProgressBar*>(name)->Progress(); }
    QStringList Rows() const
    {
        auto* table = view->findChild<QTableWidget*>("tableWidget");
        QStringList names;
        for (int row = 0; row < table->rowCount(); ++row)
            names.append(table->item(row, 0)->text());
        return names;
    }

    MessageBoxSink sink;
    WgtPalumoNetDisk* page = nullptr;
    WgtPalumoTransfer* transfer = nullptr;
    S3ObjectView* view = nullptr;
    // Prefixes measured, written on the transfer dialog's worker.
    std::vector<std::string> measured;
    std::mutex mutex;
};

TEST_F(WgtPalumoNetDiskTest, GaugesAndLabels)
{
    struct Case {
        pb::UserRights rights;
        const char* storage;
        float storageGauge;
        const char* netFlow;
        float netFlowGauge;
    };
    // In the first case 1048576 of 5368709120 bytes is 0.0195 percent. Without a quota the gauge
    // is 0 when nothing is used and 100 as soon as something is. In the last case 3000 of 1024
    // bytes would be 293 percent, but the gauge reads 100.
    const Case cases[] = {
        {Rights(1048576, 5368709120, 512, 1024000), "存储空间已使用\n 1.02M/5.24G", 0.0195f,
         "下载流量已使用\n 0.50K/1.00M", 0.05f},
        // No quota: the figures as they are, the gauge empty or full.
        {Rights(0, 0, 512, 0), "存储空间已使用\n -/-", 0, "下载流量已使用\n 0.50K/-", 100},
        // Above the quota: handed over unclamped, the gauge shows it full.
        {Rights(3000, 1024, 2048, 1024), "存储空间已使用\n 2.93K/1.00K", 100, "下载流量已使用\n 2.00K/1.00K", 100},
    };
    for (const Case& c : cases) {
        SignInWith(c.rights);
        ChangeRegion(31);
        EXPECT_EQ(Text("labStorage"), c.storage);
        EXPECT_NEAR(Gauge("wgtStorageProgress"), c.storageGauge, 0.001);
        EXPECT_EQ(Text("labNetFlow"), c.netFlow);
        EXPECT_NEAR(Gauge("wgtNetFlowProgress"), c.netFlowGauge, 0.001);
        // Ends the loop of this round's sign-in before the next round signs in with other rights.
        session->StopSyncAsset();
    }
}

TEST_F(WgtPalumoNetDiskTest, RegionWithoutStorageRightsKeepsTheStorageGauge)
{
    EXPECT_EQ(Text("labStorage"), "存储空间");
    EXPECT_EQ(Text("labNetFlow"), "下载流量");
    SignInWith(Rights(1048576, 5368709120, 512, 1024000));
    ChangeRegion(31);
    // The session's rights change; region 1 has no storage entry.
    pb::UserRights later = Rights(1, 1, 1024, 1024000);
    // Drops the entry for region 31 that Rights() put in, so the storage figures 1 and 1 go
    // nowhere and only the download figures count.
    later.mutable_userrightsoss()->clear();
    pb::UpdateUserRightsOssResp reply;
    reply.mutable_basic()->set_ok(true);
    *reply.mutable_userrights() = later;
    fake.Set("UpdateUserRightsOss", reply);
    // Brings the new rights into the session through the service's answer. The traffic label then
    // moves from 0.50K to 1.00K, which proves the page read them, while the storage label keeps
    // its old text.
    session->ReportStorageUsed(pb::ALIYUN_SHANGHAI, 5);
    ChangeRegion(1);
    EXPECT_EQ(Text("labStorage"), "存储空间已使用\n 1.02M/5.24G");
    EXPECT_EQ(Text("labNetFlow"), "下载流量已使用\n 1.00K/1.00M");
}

// A region is new when it differs from the one before it, not when it was never visited: coming
// back to 31 after 1 is reported again. The five changes 31, 31, 1, 31, 1 thus give four reports.
TEST_F(WgtPalumoNetDiskTest, RegionChangeRepointsTheViewAndQueuesReportsOnlyForANewRegion)
{
    // All three objects share one bucket; only the prefix decides which region lists them.
    Put("u7/docs/a.txt", "a");
    Put("u7/b.txt", "b");
    Put("r1/other.txt", "other");
    SignInWith(Rights(0, 100, 0, 100));
    ChangeRegion(31);
    EXPECT_EQ(view->Location(), "u7/");
    EXPECT_EQ(Rows(), QStringList({"docs", "b.txt"}));
    ASSERT_TRUE(WaitFor([&]() { return fake.CallCount("UpdateUserRightsOss") == 1; }));

    ChangeRegion(31); // the same region again: listed again, no new report
    ChangeRegion(1);
    EXPECT_EQ(view->Location(), "r1/");
    EXPECT_EQ(Rows(), QStringList({"other.txt"}));
    ChangeRegion(31);
    EXPECT_EQ(Rows(), QStringList({"docs", "b.txt"}));
    ASSERT_TRUE(WaitFor([&]() { return fake.CallCount("UpdateUserRightsOss") == 3; }));
    // A marker: a new region's report, after which no earlier report can come.
    ChangeRegion(1);
    ASSERT_TRUE(WaitFor([&]() { return fake.CallCount("UpdateUserRightsOss") == 4; }, std::chrono::seconds(30)));
    {
        std::lock_guard lock(mutex);
        // A report queued by the repeated 31 would appear here as a second "u7/" directly after
        // the first.
        EXPECT_EQ(measured, std::vector<std::string>({"u7/", "r1/", "u7/", "r1/"}));
    }
    std::vector<int> regions;
    for (const auto& call : fake.Calls("UpdateUserRightsOss"))
        regions.push_back(call.As<pb::UpdateUserRightsOssReq>().ossarea());
    // Matches the prefixes above one by one: "u7/" belongs to 31 and "r1/" to 1.
    EXPECT_EQ(regions, std::vector<int>({31, 1, 31, 1}));
}

TEST_F(WgtPalumoNetDiskTest, BrowserRequestsOpenTheTransferDialog)
{
    SignInWith(Rights(0, 100, 0, 100));
    ChangeRegion(31);
    EXPECT_FALSE(transfer->isVisible());
    EXPECT_FALSE(transfer->isModal());
    page->findChild<QToolButton*>("btnShowTransfer")->click();
    EXPECT_TRUE(transfer->isVisible());
    transfer->findChild<QToolButton*>("btnClose")->click();
    EXPECT_FALSE(transfer->isVisible());

    // Emitted by hand with no files, since only the opening of the dialog is checked here.
    emit view->SglNeedUpload(nullptr, bucket, "u7/", QString(), QStringList());
    EXPECT_TRUE(transfer->isVisible());
}

TEST_F(WgtPalumoNetDiskTest, PackUpToggle)
{
    auto* detail = page->findChild<QWidget*>("wgtDiskDetail");
    auto* packUp = page->findChild<QToolButton*>("btnPackUp");
    // A child widget counts as visible only when its parents are shown, so the checks below need
    // the host on screen.
    host->show();
    EXPECT_TRUE(detail->isVisible());
    EXPECT_FALSE(packUp->isVisible());
    page->findChild<QToolButton*>("btnClose")->click();
    EXPECT_FALSE(detail->isVisible());
    EXPECT_TRUE(packUp->isVisible());
    EXPECT_EQ(packUp->toolTip(), "展开详情页");
    packUp->click();
    EXPECT_TRUE(detail->isVisible());
    EXPECT_FALSE(packUp->isVisible());
    EXPECT_EQ(packUp->toolTip(), "收起详情页");
}

// The gauges' figures come from the rights given here, not from the sizes of the stored objects.
// The listing puts folders before files.
TEST_F(WgtPalumoNetDiskTest, ScreenshotListingAMotoBucket)
{
    Put("u7/场景/scene.max", QByteArray(2 << 20, 's'));
    Put("u7/贴图/wood.png", "png");
    Put("u7/readme.txt", "read me");
    Put("u7/result.zip", QByteArray(300000, 'z'));
    SignInWith(Rights(2400000, 10737418240, 512000, 5368709120));
    ChangeRegion(31);
    EXPECT_EQ(Rows(), QStringList({"场景", "贴图", "readme.txt", "result.zip"}));
    const QImage shot = ScreenshotWithSheet(host.get(), "PalumoNetDisk");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(1000, 640));
    // The list's empty part wears the sheet's clear teal where Qt's own
    // list is white.
    auto* table = view->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    QWidget* list = table->viewport();
    // Samples the middle of the list 10 pixels above its bottom edge, below the four rows, where
    // only the ground is painted. The colour checks compare channels with a margin and so do not
    // pin an exact shade.
    const QColor tint = TestKit::PixelOf(shot, host.get(), list, QPoint(list->width() / 2, list->height() - 10));
    EXPECT_GT(tint.green(), tint.red() + 10) << tint.name().toStdString();
    EXPECT_GT(tint.blue(), tint.red() + 10) << tint.name().toStdString();
    // The header wears a deeper teal than the list, never black, so its
    // titles read.
    QWidget* header = table->horizontalHeader()->viewport();
    // A point close to the header's top left corner, to hit its ground and not the title's
    // letters.
    const QColor band = TestKit::PixelOf(shot, host.get(), header, QPoint(5, 3));
    EXPECT_GT(band.green(), band.red() + 40) << band.name(QColor::HexArgb).toStdString();
    EXPECT_GT(band.green(), tint.green()) << band.name(QColor::HexArgb).toStdString();
}

} // namespace
} // namespace PalumoTest
