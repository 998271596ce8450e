// The frame result download dialog, run through its entry as the frame page
// runs it: the service call against the fake, the folder picker answered by
// the message-box sink, the dialog driven while its modal loop runs, the
// archives in moto's S3 or, for transfers that must fail or stay in flight,
// on the loopback HTTP server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>

#include <chrono>
#include <map>

#include <Platform/Paths.h>
#include <Utils/MessageBoxSink.h>
#include <Utils/Settings.h>

#include "Controller/Controller.h"
#include "Download/DataStub.h"
#include "Download/WgtTaskSlaveDownloader.h"
#include "DownloadTestKit.h"
#include "HttpServer.h"
#include "ModalDriver/ModalDriver.h"
#include "Support/NoOpener.h"
#include "Support/Screenshot.h"
#include "Support/TextFit.h"

namespace {

using namespace VendrelTest;
using Download::DataStub;
using Kind = MessageBoxSink::Kind;

// An absent label reads as an empty string, so a wait on a title keeps polling instead of
// dereferencing null. The dialog itself must exist.
QString Text(QWidget* dialog, const char* name)
{
    auto* label = dialog->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// Gives null when there is no such button, and the tests use the result unchecked, so the name
// must be one the dialog has.
QToolButton* Button(QWidget* dialog, const char* name)
{
    return dialog->findChild<QToolButton*>(name);
}

// The colour in the middle of the progress bar's right end, in `shot`.
QColor BarEnd(const QImage& shot, QWidget* dialog)
{
    auto* bar = dialog->findChild<QProgressBar*>("progressBar");
    // Four pixels in from the right edge: a bar 200 wide and 20 high is sampled at (196, 10),
    // which the fill reaches when the bar is all but full.
    return TestKit::PixelOf(shot, dialog, bar, QPoint(bar->width() - 4, bar->height() / 2));
}

// Whether some pixel of `part`'s area in `shot` (a picture of `root`) is dark,
// as drawn text is.
bool HasDarkPixel(const QImage& shot, QWidget* root, QWidget* part)
{
    // The picture has the root's coordinates, so the part's origin is mapped into them first.
    const QRect area(part->mapTo(root, QPoint(0, 0)), part->size());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // value() is the largest of the three channels on a scale to 255, so a pixel counts as
            // dark when red, green and blue are all below 100. Pure red has 255 and does not
            // count. Points outside the picture are skipped.
            if (shot.rect().contains(x, y) && QColor(shot.pixel(x, y)).value() < 100)
                return true;
        }
    }
    return false;
}

// Every state the dialog's title and file count went through, in order,
// sampled before each event the application delivers.
class DialogTrail : public QObject {
public:
    // A filter on the application object sees events before their receivers do. The trail has to
    // exist before the dialog runs, or its first states are missed.
    DialogTrail() { qApp->installEventFilter(this); }
    ~DialogTrail() override { qApp->removeEventFilter(this); }
    QStringList States() const { return states; }

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        // The dialog is created deep inside the entry, so it is looked up among the top-level
        // windows by class name. The pointer turns null when the dialog is destroyed, and the
        // search then starts over.
        if (!dialog) {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->inherits("WgtTaskSlaveDownloader"))
                    dialog = window;
            }
        }
        // Until the dialog has its file count label there is no state to record.
        if (dialog && dialog->findChild<QLabel*>("labFileProgress")) {
            const QString state = Text(dialog, "labTitle") + " " + Text(dialog, "labFileProgress");
            // Repeats in a row collapse into one entry, while a state that returns after another
            // is recorded again. The list therefore shows the order of changes, not how long each
            // lasted.
            if (states.isEmpty() || states.last() != state)
                states.append(state);
        }
        // False passes the event on to its receiver; true would swallow it and stop the
        // application.
        return false;
    }

private:
    QPointer<QWidget> dialog;
    QStringList states;
};

// Shared setup for the dialog tests. A test queues the service reply with fake.Push, then either
// calls RunDialog, which expects exactly one dialog, or calls the entry itself when no dialog
// should appear or the frames need names.
class SlaveDownloader : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        // A fatal assertion in the base setup leaves just that function, so it has to be checked
        // here before building on a half-made fixture.
        if (HasFatalFailure())
            return;
        main.resize(800, 600);
        main.show();
        Controller::Instance()->SetWidget(&main);
        task = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
        // The camera name and the 1234567 of this id make up the sub-folder Cam(1234567) that the
        // tests expect, so a change to either changes the expected paths.
        task->set_task_id("task-1234567");
        task->set_camera_name("Cam");
        task->set_save_dir((root.path() + "/proposed").toStdString());
        row = Model::TaskRender::NewTask(task);
    }

    // Numbers the keys from 1 in list order: {"x", "y"} gives slave-1 the key x and slave-2 the
    // key y. The ids match those handed to RunDialog, whose default is slave-1 alone. The entry is
    // a parameter so that a case can point at the loopback server.
    bs::FindTaskSlaveResultResp Reply(const QList<std::string>& keys, const pb::OSSEntry& entry) const
    {
        bs::FindTaskSlaveResultResp reply;
        reply.mutable_basic()->set_ok(true);
        *reply.mutable_oss_entry() = entry;
        reply.set_bucket(bucket);
        int i = 0;
        for (const std::string& key : keys)
            (*reply.mutable_key())["slave-" + std::to_string(++i)] = key;
        return reply;
    }

    // A reply with `keys`: frame id to object key ("" for an empty value).
    bs::FindTaskSlaveResultResp ReplyByFrame(const std::map<std::string, std::string>& keys) const
    {
        bs::FindTaskSlaveResultResp reply;
        // The call itself succeeds; a frame without a result shows through its missing or empty
        // key.
        reply.mutable_basic()->set_ok(true);
        *reply.mutable_oss_entry() = SealedEntry();
        reply.set_bucket(bucket);
        for (const auto& [id, key] : keys)
            (*reply.mutable_key())[id] = key;
        return reply;
    }

    // Runs the dialog for `slaves`, with `folder` picked, and `drive` acting
    // on it; true once the dialog has been shown and is gone again.
    bool RunDialog(const QString& folder, const std::function<void(QWidget*)>& drive,
                   const QStringList& slaves = {"slave-1"})
    {
        // The answer is queued before the entry runs, so it is there when the picker opens. An
        // empty folder queues none.
        if (!folder.isEmpty())
            sink.AnswerPicker({folder});
        TestKit::ModalDriver driver;
        // Turns null when the dialog is destroyed, which is how the wait below learns that it is
        // gone.
        QPointer<QWidget> shown;
        driver.OnShown("WgtTaskSlaveDownloader", [&](QWidget* dialog) {
            shown = dialog;
            // A fatal assertion inside the action returns from the action alone, so control comes
            // back here with the dialog possibly still open.
            drive(dialog);
            // An action that failed half-way must not leave the loop running.
            if (shown && shown->isVisible())
                shown->close();
        });
        WgtTaskSlaveDownloader::Run(row, slaves);
        // Both conditions are needed: the pointer is also null before the dialog has appeared, and
        // the count alone does not tell that the dialog has been destroyed.
        return WaitFor([&] { return driver.Handled() == 1 && !shown; }, std::chrono::seconds(30));
    }

    // Waits in the dialog's loop until its title reads `title`.
    static bool TitleBecomes(QWidget* dialog, const QString& title)
    {
        // Gives up after 20 seconds with false, so a dialog stuck on another title fails the test
        // instead of hanging it.
        return WaitFor([&] { return Text(dialog, "labTitle") == title; }, std::chrono::seconds(20));
    }

    // Files at any depth of the dialog's cache folder. The tests use it to tell whether an archive
    // was left behind.
    QStringList CachedFiles() const
    {
        QStringList files;
        QDirIterator it(Platform::Paths::CacheDir("WgtSlaveDownload"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    MessageBoxSink sink;
    OpenedUrls opened;
    QWidget main;
    // Tests may change the task after the setup: one replaces the save folder through this pointer
    // and relies on the dialog's entry seeing the change through the row.
    std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo> task;
    Model::TaskRender::Type row;
};

TEST_F(SlaveDownloader, DownloadsAndUnpacksEveryKeyIntoThePickedFolder)
{
    // The first two archives share the file name frame.zip under different prefixes but hold
    // different files, so one overwriting the other would lose a.exr or b.exr.
    PutObject("r/a/frame.zip", MakeZip({{"a.exr", "from a"}}));
    PutObject("r/b/frame.zip", MakeZip({{"b.exr", "from b"}}));
    PutObject("r/c/other.zip", MakeZip({{"c/c.exr", "from c"}}));
    fake.Push("FindTaskSlaveResult", Reply({"r/a/frame.zip", "r/b/frame.zip", "r/c/other.zip"}, SealedEntry()));
    const QString picked = root.path() + "/picked";
    // Made before the run so that the sizing states at the very start are caught.
    DialogTrail trail;
    QString endTitle;
    // The flags start out opposite to what is expected, so an action that stops early cannot pass
    // the checks after the run.
    bool okShown = false;
    bool cancelShown = true;
    QColor barEnd;

    ASSERT_TRUE(RunDialog(picked,
                          [&](QWidget* dialog) {
                              ASSERT_TRUE(TitleBecomes(dialog, "下载成功"));
                              // Delivers progress updates still waiting behind the result; the
                              // title is read again afterwards to show that they did not replace
                              // it.
                              QApplication::processEvents();
                              endTitle = Text(dialog, "labTitle");
                              okShown = Button(dialog, "btnOk")->isVisible();
                              cancelShown = Button(dialog, "btnCancel")->isVisible();
                              const QImage shot = TestKit::Screenshot(dialog, "WgtTaskSlaveDownloader-success");
                              if (!shot.isNull())
                                  barEnd = BarEnd(shot, dialog);
                              Button(dialog, "btnOk")->click();
                          },
                          {"slave-1", "slave-2", "slave-3"}));

    const auto request = fake.Calls("FindTaskSlaveResult").at(0).As<bs::FindTaskSlaveResultReq>();
    // The three frames go out in one request, not one request each.
    EXPECT_EQ(request.task_ids_size(), 3);
    ASSERT_EQ(sink.Shown(Kind::Folder).size(), 1);
    EXPECT_EQ(sink.Shown(Kind::Folder)[0].title, "选择保存路径");
    EXPECT_EQ(sink.Shown(Kind::Folder)[0].text, root.path() + "/proposed/Cam(1234567)");
    EXPECT_TRUE(sink.Shown(Kind::Error).isEmpty());

    const QStringList states = trail.States();
    // Each state is the title, a space and the file count. Percentages are cut, not rounded: 2 of
    // 3 files is 66, not 67. Sizing runs through all files before the download starts again at 0.
    const QStringList sizing = {"计算中 (0%) 0/3", "计算中 (33%) 1/3", "计算中 (66%) 2/3", "计算中 (100%) 3/3",
                                "下载中 (0%) 0/3"};
    int at = -1;
    for (const QString& state : sizing) {
        // The search starts behind the previous hit, so other states may lie in between but the
        // order must hold.
        const int found = states.indexOf(state, at + 1);
        EXPECT_GT(found, at) << state.toStdString() << " in " << states.join(" | ").toStdString();
        // A state not found gives -1. Keeping the larger value leaves the position at the last
        // hit, so one missing state does not restart the search for the following ones at the
        // beginning.
        at = std::max(at, found);
    }
    EXPECT_EQ(endTitle, "下载成功") << "updates after the result are dropped";
    EXPECT_TRUE(okShown);
    EXPECT_FALSE(cancelShown);
    // The picture shows the bar full to its end, in the style's saturated
    // fill (its groove is grey).
    EXPECT_GT(barEnd.hsvSaturation(), 100) << barEnd.name().toStdString();

    const QString folder = picked + "/Cam(1234567)";
    // "from a" is six bytes, and a missing file has size 0, so the size checks both that the file
    // exists and that it was written whole.
    EXPECT_EQ(QFile(folder + "/a.exr").size(), 6);
    EXPECT_EQ(QFile(folder + "/b.exr").size(), 6) << "two keys ending alike do not overwrite each other";
    EXPECT_EQ(QFile(folder + "/c/c.exr").size(), 6);
    EXPECT_TRUE(CachedFiles().isEmpty()) << CachedFiles().join(", ").toStdString();
    EXPECT_EQ(opened.Urls(), QList<QUrl>{QUrl::fromLocalFile(folder)});
    // What is remembered is the folder as picked, without the sub-folder that was added to it.
    EXPECT_EQ(Settings::Instance()->GetLastUsedPath(), picked);
}

TEST_F(SlaveDownloader, TheSubFolderIsAddedOnceAndOnlyWhenWanted)
{
    PutObject("r/frame.zip", MakeZip({{"f.exr", "frame"}}));
    struct Case {
        const char* name;
        QString picked;
        bool notCreateExtraDir;
        QString expected;
    };
    const QString r = root.path();
    const QList<Case> cases = {
        {"sub-folder added", r + "/one", false, r + "/one/Cam(1234567)"},
        {"already there", r + "/two/Cam(1234567)", false, r + "/two/Cam(1234567)"},
        {"switched off", r + "/three", true, r + "/three"},
    };
    for (const Case& c : cases) {
        // The switch sits in a shared instance and outlasts a run, so each case sets it instead of
        // relying on the case before.
        DataStub::Instance()->SetNotCreateExtraDir(c.notCreateExtraDir);
        fake.Push("FindTaskSlaveResult", Reply({"r/frame.zip"}, SealedEntry()));
        ASSERT_TRUE(RunDialog(c.picked, [](QWidget* dialog) {
            ASSERT_TRUE(TitleBecomes(dialog, "下载成功"));
            // Leaves by the close button rather than OK, which would open the folder; the check
            // after the loop depends on this.
            Button(dialog, "btnClose")->click();
        })) << c.name;
        EXPECT_TRUE(QFileInfo(c.expected + "/f.exr").isFile()) << c.name;
        // For the second case this is the doubled Cam(1234567)/Cam(1234567); for the third it is
        // the sub-folder that was switched off.
        EXPECT_FALSE(QFileInfo::exists(c.expected + "/Cam(1234567)")) << c.name;
    }
    EXPECT_TRUE(opened.Urls().isEmpty()) << "closing opens nothing";
}

TEST_F(SlaveDownloader, AFolderTheDesktopCannotOpenIsNamedInABox)
{
    PutObject("r/frame.zip", MakeZip({{"f.exr", "frame"}}));
    fake.Push("FindTaskSlaveResult", Reply({"r/frame.zip"}, SealedEntry()));
    const QString picked = root.path() + "/picked";
    // Must outlive the run, since the click on OK is what tries to open the folder.
    TestKit::NoOpener noOpener;
    ASSERT_TRUE(RunDialog(picked, [](QWidget* dialog) {
        ASSERT_TRUE(TitleBecomes(dialog, "下载成功"));
        Button(dialog, "btnOk")->click();
    }));
    const auto errors = sink.Shown(Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].title, "打开文件夹失败");
    EXPECT_TRUE(errors[0].text.contains(picked + "/Cam(1234567)")) << errors[0].text.toStdString();
}

TEST_F(SlaveDownloader, ARefusedServiceCallShowsTheErrorAndNoPicker)
{
    bs::FindTaskSlaveResultResp refused;
    refused.mutable_basic()->set_ok(false);
    refused.mutable_basic()->set_msg("结果不存在");
    fake.Push("FindTaskSlaveResult", refused);
    // Calls the entry directly, because RunDialog would wait for a dialog that is not meant to
    // come. The reply is handled after the call, hence the wait for the box.
    WgtTaskSlaveDownloader::Run(row, {"slave-1"});
    ASSERT_TRUE(WaitFor([&] { return !sink.Shown(Kind::Error).isEmpty(); }));
    EXPECT_EQ(sink.Shown(Kind::Error)[0].title, "下载失败");
    EXPECT_EQ(sink.Shown(Kind::Error)[0].text, "结果不存在");
    EXPECT_TRUE(sink.Shown(Kind::Folder).isEmpty());
}

TEST_F(SlaveDownloader, AFolderOfNoUseHereProposesTheLastUsedPathAndCancelDoesNothing)
{
    task->set_save_dir("//server/share/results");
    Settings::Instance()->SetLastUsedPath(root.path() + "/last");
    // No answer is queued for the picker, which stands for the user cancelling it.
    fake.Push("FindTaskSlaveResult", Reply({"r/frame.zip"}, SealedEntry()));
    TestKit::ModalDriver driver;
    // Should a dialog appear after all, this closes it so that its modal loop cannot hang the
    // test, and the driver's count gives it away.
    driver.OnShown("WgtTaskSlaveDownloader", [](QWidget* dialog) { dialog->close(); });
    WgtTaskSlaveDownloader::Run(row, {"slave-1"});
    ASSERT_TRUE(WaitFor([&] { return !sink.Shown(Kind::Folder).isEmpty(); }));
    // The last used path is proposed as it is, with no sub-folder appended.
    EXPECT_EQ(sink.Shown(Kind::Folder)[0].text, root.path() + "/last");
    // The entry has done all it does with the reply once its wait box is gone.
    ASSERT_TRUE(WaitBoxesGone());
    EXPECT_EQ(driver.Handled(), 0) << "no dialog without a folder";
    EXPECT_TRUE(sink.Shown(Kind::Error).isEmpty());
}

TEST_F(SlaveDownloader, FailuresEndOnTheErrorPage)
{
    TestKit::HttpServer http;
    ASSERT_TRUE(http.Start());
    StallObject(http, "/" + QString::fromStdString(bucket) + "/refused.zip", 100);
    // Set after StallObject, so the object can still be sized but its GET is refused. That makes
    // the case fail in the transfer, a step later than the missing keys, which fail at the header.
    http.Route("GET", "/" + QString::fromStdString(bucket) + "/refused.zip", TestKit::HttpReply::Text(403, "no"));
    // Plain text under an archive's name: it downloads without trouble and fails when unpacked.
    PutObject("r/corrupt.zip", "no archive at all");
    struct Case {
        const char* name;
        std::string key;
        pb::OSSEntry entry;
        // Whether the downloaded archive is still in the cache after the failure.
        bool archiveCached;
    };
    // The unpack case must stay last: its archive remains in the cache, and a case after it that
    // expects an empty cache would fail.
    const QList<Case> cases = {
        {"header", "r/missing.zip", SealedEntry(), false},
        // No break is allowed between a hyphen and a digit: the key is one
        // word wider than the error page.
        {"header, unbreakable key", "r/1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16-17-18-19-20-21-22-23-24.zip",
         SealedEntry(), false},
        {"download", "refused.zip", EntryAt(http.Url()), false},
        {"unpack", "r/corrupt.zip", SealedEntry(), true},
    };
    for (const Case& c : cases) {
        fake.Push("FindTaskSlaveResult", Reply({c.key}, c.entry));
        // No page has index -1, so an action that never reached the error page fails the check for
        // page 1.
        int page = -1;
        QString error;
        bool errorDrawn = false;
        QColor barEnd;
        ASSERT_TRUE(RunDialog(root.path() + "/failed", [&](QWidget* dialog) {
            ASSERT_TRUE(TitleBecomes(dialog, "下载失败"));
            QApplication::processEvents();
            page = dialog->findChild<QStackedWidget*>("stackedWidget")->currentIndex();
            error = Text(dialog, "labErr");
            // Converted to a QString so that the text is compared; two plain character pointers
            // would be compared by address.
            if (QString(c.name) == "unpack") {
                const QImage shot = TestKit::Screenshot(dialog, "WgtTaskSlaveDownloader-failure");
                if (!shot.isNull()) {
                    errorDrawn = HasDarkPixel(shot, dialog, dialog->findChild<QLabel*>("labErr"));
                    barEnd = BarEnd(shot, dialog);
                }
            } else {
                // The picture checks its texts; the other errors fit as well.
                TestKit::ExpectTextsFit(dialog, c.name);
            }
            Button(dialog, "btnCancel")->click();
        })) << c.name;
        EXPECT_EQ(page, 1) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        if (QString(c.name) == "unpack") {
            // The picture shows the error page: its text drawn, no bar.
            EXPECT_TRUE(errorDrawn);
            // The bar's place is sampled although its page is not showing. A colour with little
            // saturation means that the fill is not painted there.
            EXPECT_LT(barEnd.hsvSaturation(), 50) << barEnd.name().toStdString();
        }
        EXPECT_EQ(!CachedFiles().isEmpty(), c.archiveCached) << c.name;
    }
    // Once the dialog is open, failures are reported on its own page and not in a message box as
    // well.
    EXPECT_TRUE(sink.Shown(Kind::Error).isEmpty());
}

// A skin that changes the error's font fits the error again: the breaks and
// the cut were made for the old one.
TEST_F(SlaveDownloader, TheErrorFitsAgainInANewFont)
{
    const std::string key = "r/1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16-17-18-19-20-21-22-23-24.zip";
    fake.Push("FindTaskSlaveResult", Reply({key}, SealedEntry()));
    QString tip;
    ASSERT_TRUE(RunDialog(root.path() + "/failed", [&](QWidget* dialog) {
        ASSERT_TRUE(TitleBecomes(dialog, "下载失败"));
        auto* label = dialog->findChild<QLabel*>("labErr");
        // Changes the label's font while the error is already showing; nothing else prompts the
        // dialog to fit the text again.
        label->setStyleSheet("font-size: 32px;");
        TestKit::ExpectTextsFit(dialog, "larger font");
        // Read before the click, since the label goes away with the dialog.
        tip = label->toolTip();
        Button(dialog, "btnCancel")->click();
    }));
    // Cut short, the error is whole in the tool tip, without the breaks.
    EXPECT_TRUE(tip.contains(QString::fromStdString(key))) << tip.toStdString();
}

TEST_F(SlaveDownloader, ClosingDuringATransferReturnsAtOnceAndShowsNothingLater)
{
    TestKit::HttpServer http;
    ASSERT_TRUE(http.Start());
    const QString path = "/" + QString::fromStdString(bucket) + "/slow.zip";
    StallObject(http, path);
    fake.Push("FindTaskSlaveResult", Reply({"slow.zip"}, EntryAt(http.Url())));
    QElapsedTimer closing;

    ASSERT_TRUE(RunDialog(root.path() + "/slow", [&](QWidget* dialog) {
        // The first request asks for the object's size and the second fetches it, so from two on
        // the transfer is in flight.
        ASSERT_TRUE(WaitFor([&] { return http.RequestCount(path) >= 2; }, std::chrono::seconds(30)));
        // Started right before the click and read after RunDialog, so the time covers the close
        // and the dialog's destruction.
        closing.start();
        Button(dialog, "btnClose")->click();
    }));
    // The object stalls for good: a close that waited for the transfer would hang.
    EXPECT_LT(closing.elapsed(), 10000) << "the transfer is cancelled and awaited";
    // The close awaited the transfer's end: whatever it had to show was
    // posted by then, and the wait box goes after the dialog.
    ASSERT_TRUE(WaitBoxesGone());
    // Delivers whatever the cancelled transfer had posted; without this, the two checks below
    // could pass merely because a late box had not come up yet.
    ASSERT_TRUE(TestKit::RunPostedEvents());
    EXPECT_TRUE(sink.Shown(Kind::Error).isEmpty());
    EXPECT_TRUE(opened.Urls().isEmpty());
}

// Frames the service has no result for are named as failed instead of the
// dialog ending on "下载成功" with nothing written; the others still download.
TEST_F(SlaveDownloader, FramesWithoutAResultAreNamedAndTheOthersDownload)
{
    PutObject("r/1/frame.zip", MakeZip({{"one.exr", "frame 1"}}));
    PutObject("r/4/frame.zip", MakeZip({{"four.exr", "frame 4"}}));
    // Frame 2 has no entry, frame 3 an empty one.
    fake.Push("FindTaskSlaveResult", ReplyByFrame({{"s-1", "r/1/frame.zip"}, {"s-3", ""}, {"s-4", "r/4/frame.zip"}}));
    sink.AnswerPicker({root.path() + "/picked"});

    // RunDialog passes no frame names, so this test drives the dialog itself.
    TestKit::ModalDriver driver;
    QPointer<QWidget> shown;
    QString title, error;
    int page = -1;
    bool okShown = false;
    driver.OnShown("WgtTaskSlaveDownloader", [&](QWidget* dialog) {
        shown = dialog;
        ASSERT_TRUE(WaitFor([&] { return Text(dialog, "labTitle") == "下载失败"; }, std::chrono::seconds(20)))
            << Text(dialog, "labTitle").toStdString();
        QApplication::processEvents();
        title = Text(dialog, "labTitle");
        error = Text(dialog, "labErr");
        page = dialog->findChild<QStackedWidget*>("stackedWidget")->currentIndex();
        okShown = dialog->findChild<QToolButton*>("btnOk")->isVisible();
        // The label's text reads the same in either format, so the format is checked separately:
        // as rich text, the name <b>3</b> would be drawn as a bold 3.
        EXPECT_EQ(dialog->findChild<QLabel*>("labErr")->textFormat(), Qt::PlainText);
        dialog->findChild<QToolButton*>("btnCancel")->click();
    });
    WgtTaskSlaveDownloader::Run(row, {"s-1", "s-2", "s-3", "s-4"},
                                {{"s-1", "1"}, {"s-2", "2"}, {"s-3", "<b>3</b>"}, {"s-4", "4"}});
    ASSERT_TRUE(WaitFor([&] { return driver.Handled() == 1 && !shown; }, std::chrono::seconds(30)));

    EXPECT_EQ(title, "下载失败");
    EXPECT_EQ(page, 1);
    // Frames are listed by the names given for them, in the order requested, and the second line
    // says that the rest did download.
    EXPECT_EQ(error, "以下帧没有渲染结果：2、<b>3</b>\n其余帧已下载。");
    EXPECT_TRUE(okShown) << "what did download can be opened";
    const QString folder = root.path() + "/picked/Cam(1234567)";
    // "frame 1" is seven bytes; a file that was not written would give 0.
    EXPECT_EQ(QFile(folder + "/one.exr").size(), 7);
    EXPECT_EQ(QFile(folder + "/four.exr").size(), 7);
    EXPECT_TRUE(sink.Shown(Kind::Error).isEmpty());
}

TEST_F(SlaveDownloader, NoResultAtAllFailsBeforeAskingForAFolder)
{
    // A frame without a name is listed by its id. Of many frames the first ten are listed,
    // followed by the total: for a to l the text names a to j and then says 12, which counts all
    // of them and not the two left out.
    const struct {
        const char* name;
        std::map<std::string, std::string> keys;
        QStringList frames;
        QHash<QString, QString> names;
        QString text;
    } cases[] = {
        {"no entry", {}, {"s-7"}, {{"s-7", "7"}}, "以下帧没有渲染结果：7"},
        {"empty entry, no name", {{"s-8", ""}}, {"s-8"}, {}, "以下帧没有渲染结果：s-8"},
        {"many",
         {},
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"},
         {},
         "以下帧没有渲染结果：a、b、c、d、e、f、g、h、i、j等12帧"},
    };
    TestKit::ModalDriver driver;
    driver.OnShown("WgtTaskSlaveDownloader", [](QWidget* dialog) { dialog->close(); });
    for (const auto& c : cases) {
        // Drops the previous case's box; otherwise the wait would end at once and index 0 would be
        // the old error.
        sink.Clear();
        fake.Push("FindTaskSlaveResult", ReplyByFrame(c.keys));
        WgtTaskSlaveDownloader::Run(row, c.frames, c.names);
        ASSERT_TRUE(WaitFor([&] { return !sink.Shown(Kind::Error).isEmpty(); })) << c.name;
        EXPECT_EQ(sink.Shown(Kind::Error)[0].title, "下载失败") << c.name;
        EXPECT_EQ(sink.Shown(Kind::Error)[0].text, c.text) << c.name;
        EXPECT_TRUE(sink.Shown(Kind::Folder).isEmpty()) << c.name;
    }
    // Checked once for all the cases: none of them may have opened the dialog.
    EXPECT_EQ(driver.Handled(), 0);
}

} // namespace
