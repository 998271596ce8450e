// The live preview against the fake service, its pictures served by the
// loopback HTTP server; the dialog's clock is stopped and ticked by hand.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

#include "Common/ostrick_timing.h"
#include "Widgets/theme.h"
#include "Common/thread_pool.h"
#include "ModalDriver/ModalDriver.h"
#include "Support/Wait.h"
#include "Widgets/image_view_widget.h"
#include "Widgets/render_preview_dialog.h"
#include "module_test_kit.h"

namespace OstrickTest {
namespace {

// Drives the render preview dialog through whole openings and checks its countdown, refreshes,
// pages, temporary folder and closing. The fixture logs in, syncs a rendering task and has the
// fake service answer with addresses on the loopback server, so a refresh goes from a tick through
// a service call to two picture downloads. Each test hands preview() a callback that runs while
// the dialog is open and moves time with tick(). Results arrive asynchronously, so tests wait for
// a page, a call count or a reply count before judging; a check that nothing happened first needs
// a marker call or the pool's end.
class RenderPreviewTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        login();
        setStatus(50);
        ASSERT_TRUE(pictures.Start());
        servePictures(true, true);
        fake->Set("FindTaskPreviewURL", previewUrls());
        OstrickTiming timing = OstrickTiming::Get();
        timing.previewTick = std::chrono::milliseconds(20);
        OstrickTiming::Set(timing);
        // Must name the same directory the dialog uses, since the tests stat it, look for it after
        // closing and put a link in its place.
        folder = QDir::tempPath() + "/ostrick_preview";
    }

    pb::FindTaskPreviewURLResponse previewUrls()
    {
        pb::FindTaskPreviewURLResponse urls;
        urls.mutable_basic()->set_ok(true);
        urls.set_renderurl(pictures.Url("/render").toStdString());
        urls.set_progressurl(pictures.Url("/progress").toStdString());
        return urls;
    }

    // The task "t50" in the synced list with this status.
    void setStatus(int status)
    {
        fake->Set("SyncAssets", syncReply(60, "", {{"t50", status}}));
        quint32 wait = 0;
        pb::Assets assets;
        QString error;
        // A failed ASSERT here leaves only setStatus, not the test that called it. The sync has
        // returned by then, so the next tick already meets the new status.
        ASSERT_TRUE(session()->syncAssets(&wait, &assets, &error)) << error.toStdString();
    }

    // Pictures of this width (a failing route answers 404).
    void servePictures(bool render, bool progress, int progressWidth = 40)
    {
        pictures.Route("GET", "/render", TestKit::HttpReply::Text(render ? 200 : 404, png(64, 32)));
        // The progress width is the part a test can vary: going from 40x40 to 20x40 changes the
        // drawn rectangle, which shows that a newer picture has arrived.
        pictures.Route("GET", "/progress", TestKit::HttpReply::Text(progress ? 200 : 404, png(progressWidth, 40)));
    }

    // Opens a preview of "t50"; `act` runs inside it with the clock stopped.
    void preview(const std::function<void(RenderPreviewDialog*)>& act, const QString& taskId = "t50")
    {
        TestKit::ModalDriver driver;
        driver.OnShown("RenderPreviewDialog", [&](QWidget* window) {
            auto* dialog = qobject_cast<RenderPreviewDialog*>(window);
            // The timer is stopped before act runs, otherwise a tick of its own could slip in and
            // upset the counts. It is found by type alone, so this relies on the dialog's first
            // QTimer child being the countdown.
            dialog->findChild<QTimer*>()->stop();
            act(dialog);
            // Also reached when act has already made the dialog close itself, as in the test where
            // the task stops rendering.
            dialog->close();
        });
        RenderPreviewDialog::showPreview(taskId);
        // Without this, a preview that never opened would skip act with all its expectations and
        // the test would still pass.
        EXPECT_EQ(driver.Handled(), 1);
    }

    static QString title(RenderPreviewDialog* dialog) { return dialog->findChild<QLabel*>("labTitle")->text(); }
    static QWidget* page(RenderPreviewDialog* dialog)
    {
        return dialog->findChild<QStackedWidget*>("stackedWidget")->currentWidget();
    }
    static ImageViewWidget* view(RenderPreviewDialog* dialog, const char* name)
    {
        return dialog->findChild<ImageViewWidget*>(name);
    }
    // Ticks until the next refresh request (inclusive) has been made.
    static void tick(RenderPreviewDialog* dialog, int count = 1)
    {
        // Calls the slot directly, back to back. The first tick of an opening refreshes and each
        // later refresh takes 11 more, so requests fall on ticks 1, 12 and 23.
        for (int i = 0; i < count; ++i)
            dialog->slotTimeout();
    }
    // Waits for the page to change, as it does so only once a job's result is back. Comparing
    // page() directly is for states that must hold already.
    bool pageIs(RenderPreviewDialog* dialog, const char* name)
    {
        return TestKit::WaitFor([&] { return page(dialog)->objectName() == name; });
    }

    TestKit::HttpServer pictures;
    QString folder;
};

TEST_F(RenderPreviewTest, CountdownAndOneRefreshEveryElevenTicks)
{
    preview([&](RenderPreviewDialog* dialog) {
        EXPECT_EQ(page(dialog)->objectName(), "pageWait");
        tick(dialog);
        EXPECT_EQ(title(dialog), "实时预览任务详情 —— t50（10S 后自动刷新）");
        EXPECT_TRUE(callsReach("FindTaskPreviewURL", 1));
        EXPECT_TRUE(pageIs(dialog, "pagePreview"));
        EXPECT_FALSE(view(dialog, "wgtRender")->drawnRect().isNull());
        EXPECT_FALSE(view(dialog, "wgtProgress")->drawnRect().isNull());
        // Tick 1 left the title at 10S, so ten more bring it to 0S without a request; the one
        // after that refreshes and starts again at 10S.
        tick(dialog, 10);
        EXPECT_EQ(title(dialog), "实时预览任务详情 —— t50（0S 后自动刷新）");
        // A count read straight after the ticks could be 1 merely because a wrongly queued job had
        // not run yet. The marker goes through the same pool first.
        EXPECT_TRUE(markerCallThroughThePool());
        EXPECT_EQ(fake->CallCount("FindTaskPreviewURL"), 1u);
        tick(dialog);
        EXPECT_EQ(title(dialog), "实时预览任务详情 —— t50（10S 后自动刷新）");
        EXPECT_TRUE(callsReach("FindTaskPreviewURL", 2));
        // The folder is this user's alone while the preview is open.
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        // The mask drops the file type bits, leaving the permissions: 0700 gives the owner full
        // access and group and others none.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    });
    EXPECT_FALSE(QFile::exists(folder)) << "removed at the close";
}

TEST_F(RenderPreviewTest, ARefreshThatOutlivesTheDialogLeavesNoFolderBehind)
{
    // The pictures are held until the dialog has closed.
    auto late = TestKit::HttpReply::Text(200, png(64, 32));
    // Both routes share one label, so a single Release lets both pictures go.
    late.hold = "late";
    pictures.Route("GET", "/render", late);
    pictures.Route("GET", "/progress", late);
    preview([&](RenderPreviewDialog* dialog) {
        tick(dialog);
        // Makes sure the job is already under way when the dialog closes; otherwise there would be
        // nothing to outlive it.
        EXPECT_TRUE(callsReach("FindTaskPreviewURL", 1));
    });
    EXPECT_FALSE(QFile::exists(folder));
    pictures.Release("late");
    ASSERT_TRUE(TestKit::WaitFor([&] { return pictures.ReplyCount("/progress") == 1; }));
    // Stopping the pool, as the application's end does, waits for the job
    // (the pool is the process's, and each case runs in a process of its
    // own); then what it posted runs.
    ASSERT_TRUE(endPoolJobs());
    EXPECT_FALSE(QFile::exists(folder)) << "the late pictures brought the folder back";
}

TEST_F(RenderPreviewTest, OneJobAtATime)
{
    fake->Push("FindTaskPreviewURL", FakeGrpc::Reply::Of(previewUrls()).Held("first"));
    preview([&](RenderPreviewDialog* dialog) {
        // Ticks 1 and 12 are both refresh ticks, and the first job is still held at the service
        // when the second one comes.
        tick(dialog, 12);
        EXPECT_TRUE(TestKit::WaitFor([&] { return fake->HeldCount("first") == 1; }));
        EXPECT_TRUE(markerCallThroughThePool());
        EXPECT_EQ(fake->CallCount("FindTaskPreviewURL"), 1u) << "the second request met a running job";
        fake->Release("first");
        EXPECT_TRUE(pageIs(dialog, "pagePreview"));
        // Tick 23 is the next refresh. With the first job finished, it must get through, so a
        // skipped refresh does not block later ones.
        tick(dialog, 11);
        EXPECT_TRUE(callsReach("FindTaskPreviewURL", 2));
    });
}

TEST_F(RenderPreviewTest, AFailedPictureKeepsTheOtherAndBothFailingShowTheWaitPage)
{
    servePictures(false, true);
    preview([&](RenderPreviewDialog* dialog) {
        tick(dialog);
        EXPECT_TRUE(pageIs(dialog, "pagePreview"));
        EXPECT_TRUE(view(dialog, "wgtRender")->drawnRect().isNull()) << "empty after opening";
        servePictures(true, true);
        tick(dialog, 11);
        EXPECT_TRUE(TestKit::WaitFor([&] { return !view(dialog, "wgtRender")->drawnRect().isNull(); }));
        const QRect wide = view(dialog, "wgtProgress")->drawnRect();
        servePictures(false, true, 20);
        tick(dialog, 11);
        // The render picture is meant to stay as it was and so cannot show that the refresh is
        // over. The narrower progress picture can, and only then do the next checks mean anything.
        EXPECT_TRUE(TestKit::WaitFor([&] { return view(dialog, "wgtProgress")->drawnRect() != wide; }));
        EXPECT_FALSE(view(dialog, "wgtRender")->drawnRect().isNull()) << "keeps its earlier picture";
        EXPECT_EQ(page(dialog)->objectName(), "pagePreview");
        servePictures(false, false);
        tick(dialog, 11);
        EXPECT_TRUE(pageIs(dialog, "pageWait"));
    });
    EXPECT_GE(logIndex("渲染预览图下载失败"), 0);
}

TEST_F(RenderPreviewTest, ClosesWhenTheTaskStopsRenderingAndReopensEmpty)
{
    preview([&](RenderPreviewDialog* dialog) {
        tick(dialog);
        EXPECT_TRUE(pageIs(dialog, "pagePreview"));
        setStatus(100);
        // The status is acted on at a refresh, not during the countdown: ten ticks leave the
        // dialog open and the eleventh closes it within the slot, so no wait is needed.
        tick(dialog, 10);
        EXPECT_TRUE(dialog->isVisible());
        tick(dialog);
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_GE(logIndex("不是渲染中的任务，关闭渲染窗口: t50"), 0);

    setStatus(50);
    preview([&](RenderPreviewDialog* dialog) {
        // Checked before any tick, as the first tick writes the title. Anything seen here would be
        // left over from the earlier opening.
        EXPECT_TRUE(title(dialog).isEmpty());
        EXPECT_EQ(page(dialog)->objectName(), "pageWait");
        EXPECT_TRUE(view(dialog, "wgtRender")->drawnRect().isNull());
        EXPECT_TRUE(view(dialog, "wgtProgress")->drawnRect().isNull());
        tick(dialog);
        EXPECT_EQ(title(dialog), "实时预览任务详情 —— t50（10S 后自动刷新）");
    });
}

TEST_F(RenderPreviewTest, ALateJobOfAClosedOpeningChangesNothing)
{
    fake->Push("FindTaskPreviewURL", FakeGrpc::Reply::Of(previewUrls()).Held("first"));
    preview([&](RenderPreviewDialog* dialog) {
        tick(dialog);
        EXPECT_TRUE(TestKit::WaitFor([&] { return fake->HeldCount("first") == 1; }));
    });
    preview([&](RenderPreviewDialog* dialog) {
        // The first opening's job ends meanwhile: its pictures have gone out,
        // the job has ended and what it posted has run.
        fake->Release("first");
        EXPECT_TRUE(TestKit::WaitFor([&] { return pictures.ReplyCount("/progress") == 1; }));
        EXPECT_TRUE(endPoolJobs());
        // This opening is never ticked, so it has no job of its own; a picture or page change
        // could come only from the first one.
        EXPECT_EQ(page(dialog)->objectName(), "pageWait");
        EXPECT_TRUE(view(dialog, "wgtRender")->drawnRect().isNull());
        EXPECT_TRUE(view(dialog, "wgtProgress")->drawnRect().isNull());
    });
}

TEST_F(RenderPreviewTest, ALinkedFolderIsNotUsed)
{
    const QString elsewhere = QDir::tempPath() + "/elsewhere";
    QDir().mkpath(elsewhere);
    // Puts a symbolic link where the preview folder belongs. Linking fails if something already
    // has that name, hence the ASSERT.
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    preview([&](RenderPreviewDialog* dialog) {
        tick(dialog);
        EXPECT_TRUE(markerCallThroughThePool());
        EXPECT_EQ(page(dialog)->objectName(), "pageWait");
    });
    EXPECT_EQ(fake->CallCount("FindTaskPreviewURL"), 0u);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_GE(logIndex("预览图目录不可用"), 0);
    // Removes the link itself, not the directory it points to, so the path is free again.
    QFile::remove(folder);
}

TEST_F(RenderPreviewTest, OnlyWebAddressesAreFetched)
{
    const QString local = QDir::tempPath() + "/local.png";
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is a real, readable picture, so an empty view means its address was refused and not
    // that loading failed.
    file.write(png(64, 32));
    file.close();
    const QStringList addresses{QUrl::fromLocalFile(local).toString(), "qrc:/images/logo_vurevadu.png"};
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        // Starts from the normal reply and replaces the render address only. The progress picture
        // still loads and brings up the preview page, which gives the test something to wait for.
        pb::FindTaskPreviewURLResponse urls = previewUrls();
        urls.set_renderurl(address.toStdString());
        fake->Set("FindTaskPreviewURL", urls);
        preview([&](RenderPreviewDialog* dialog) {
            tick(dialog);
            // The progress picture arrives after the render address was judged.
            EXPECT_TRUE(pageIs(dialog, "pagePreview"));
            EXPECT_FALSE(view(dialog, "wgtProgress")->drawnRect().isNull());
            EXPECT_TRUE(view(dialog, "wgtRender")->drawnRect().isNull()) << "a non-web picture was loaded";
        });
        // The address is part of the expected entry, so the second round cannot pass on the line
        // logged in the first.
        EXPECT_GE(logIndex("预览图地址不是http(s), 不下载: " + address.toStdString()), 0);
    }
}

TEST_F(RenderPreviewTest, ScreenshotsInDefaultAndDarkSkin)
{
    QList<QImage> shots;
    for (int skin : {0, 1}) {
        theme::setSkin(skin);
        preview([&](RenderPreviewDialog* dialog) {
            // One fixed size for both skins, so the pictures differ by skin and not by layout.
            dialog->resize(1240, 725);
            tick(dialog);
            EXPECT_TRUE(pageIs(dialog, "pagePreview"));
            shots << saveSkinnedScreenshot(dialog, QStringLiteral("render_preview_dialog_%1").arg(skin),
                                           "render_preview_dialog", skin);
        });
    }
    expectSkinsChangeThePicture(shots, "render_preview_dialog");
    // The skin is set outside the dialog and outlasts it, so it is put back for whatever runs next
    // in this process.
    theme::setSkin(theme::kDefaultSkin);
}

} // namespace
} // namespace OstrickTest
