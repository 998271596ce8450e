// The render preview: loading page, images off the GUI thread, refreshes.
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QTest>

#include <Utils/ImageViewer.h>

#include <atomic>

#include "Common/VendrelTiming.h"
#include "HttpServer.h"
#include "PagesTestKit.h"
#include "WgtVendrelPreview.h"

namespace {

// Opens the preview dialog on addresses of a local HTTP server and watches which page and images
// it shows. The dialog reads its addresses on a worker pool after a short first delay, then again
// at a fixed interval, and switches from page 0 to page 1 once an image arrives. The fixture
// shortens both delays before a dialog exists. Tests wait on conditions instead of sleeping, so
// the event loop can deliver the results.
class WgtVendrelPreviewTest : public PagesTest::ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        VendrelTiming timing = VendrelTiming::Get();
        timing.previewFirstRefresh = std::chrono::milliseconds(10);
        // Long enough for a test to see the first picture before the next refresh replaces it,
        // short enough to wait for.
        timing.previewRefresh = std::chrono::milliseconds(150);
        VendrelTiming::Set(timing);
        ASSERT_TRUE(http.Start());
    }

    static QStackedWidget* Stack(QWidget* dialog) { return dialog->findChild<QStackedWidget*>("stackedWidget"); }
    static ImageViewer* View(QWidget* dialog, const char* name) { return dialog->findChild<ImageViewer*>(name); }

    // A fixture member outlives the dialogs made in the test bodies, so the server is still there
    // while they are being destroyed.
    TestKit::HttpServer http;
};

TEST_F(WgtVendrelPreviewTest, NoAddressesKeepTheLoadingPageWithoutRequests)
{
    WgtVendrelPreview dialog("", "");
    dialog.show();
    // Timers fire in the order they are due: this one comes after the first
    // refresh, whatever the load.
    bool refreshed = false;
    // Due after 10 + 150 = 160 ms, well past the first refresh at 10 ms.
    QTimer::singleShot(VendrelTiming::Get().previewFirstRefresh + VendrelTiming::Get().previewRefresh, &dialog,
                       [&] { refreshed = true; });
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return refreshed; }));
    // A read the refresh started would run on the global pool.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    EXPECT_EQ(Stack(&dialog)->currentIndex(), 0);
    EXPECT_TRUE(http.Requests().isEmpty());
    EXPECT_FALSE(View(&dialog, "viewProgress")->isVisible());
}

TEST_F(WgtVendrelPreviewTest, ProgressImageAloneShowsTheImagePage)
{
    // The route is set before the dialog is made, since the first read follows almost at once.
    http.Route("GET", "/progress.png", TestKit::HttpReply::Text(200, PagesTest::Png(Qt::green)));
    WgtVendrelPreview dialog("", http.Url("/progress.png"));
    dialog.resize(1052, 761);
    dialog.show();
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return Stack(&dialog)->currentIndex() == 1; }));
    // The two views are independent: one image is enough to leave the loading page, and the other
    // view simply stays without one.
    EXPECT_TRUE(View(&dialog, "viewPicture")->Image().isNull());
    EXPECT_TRUE(View(&dialog, "viewProgress")->isVisible());
    EXPECT_EQ(View(&dialog, "viewProgress")->Image().pixelColor(0, 0), QColor(Qt::green));
}

TEST_F(WgtVendrelPreviewTest, EachRefreshReadsBothAgain)
{
    // Atomic so that the handler may run on another thread than the test's.
    std::atomic<int> served{0};
    http.Route("GET", "/picture.png", [&](const TestKit::HttpRequest&) {
        // The increment comes after the comparison, so only the first request gets red. Seeing
        // blue later proves that the address was read again and not shown from memory.
        return TestKit::HttpReply::Text(200, PagesTest::Png(served++ == 0 ? Qt::red : Qt::blue));
    });
    http.Route("GET", "/progress.png", TestKit::HttpReply::Text(404, "gone"));
    Module();
    WgtVendrelPreview dialog(http.Url("/picture.png"), http.Url("/progress.png"));
    dialog.show();
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return !View(&dialog, "viewPicture")->Image().isNull(); }));
    EXPECT_EQ(View(&dialog, "viewPicture")->Image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_FALSE(View(&dialog, "viewProgress")->isVisible());
    EXPECT_TRUE(VendrelTest::WaitFor(
        [&] { return View(&dialog, "viewPicture")->Image().pixelColor(0, 0) == QColor(Qt::blue); }));
    // The 404 replies keep the progress view hidden but do not stop it from being asked for at
    // each refresh.
    EXPECT_GE(http.RequestCount("/progress.png"), 2);
    const QImage shot = TestKit::Screenshot(&dialog, "VendrelPreview");
    PagesTest::ExpectColourAt(shot, &dialog, "wgtBackground", {10, -10}, PagesTest::Sheet::kDialog);
}

TEST_F(WgtVendrelPreviewTest, LoadingPageScreenshotAndLateReadsAreDropped)
{
    // The read is held until the dialog went.
    TestKit::HttpReply late = TestKit::HttpReply::Text(200, PagesTest::Png(Qt::red));
    // Replies with this tag wait in the server until the test releases the tag.
    late.hold = "late";
    http.Route("GET", "/slow.png", late);
    Module();
    {
        WgtVendrelPreview dialog(http.Url("/slow.png"), "");
        dialog.show();
        const QImage shot = TestKit::Screenshot(&dialog, "VendrelPreviewLoading");
        PagesTest::ExpectColourAt(shot, &dialog, "wgtBackground", {10, -10}, PagesTest::Sheet::kDialog);
        // The dialog may go only when its read has reached the server; otherwise nothing would be
        // under way to arrive late.
        ASSERT_TRUE(VendrelTest::WaitFor([&] { return http.HeldCount("late") == 1; }));
    }
    // The read ends after the dialog went; its result is dropped.
    http.Release("late");
    // The order follows the result's path: the reply leaves the server, the pool finishes the
    // read, and the posted events run. A result still aimed at the destroyed dialog would do its
    // harm by the last step.
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return http.ReplyCount("/slow.png") == 1; }));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    ASSERT_TRUE(TestKit::RunPostedEvents());
}

} // namespace
