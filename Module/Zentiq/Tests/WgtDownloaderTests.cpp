// The download dialog against a loopback HTTP server, with the folder
// question answered through the box sink.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <HttpServer.h>
#include <StyleController.h>
#include <Utils/Http.h>
#include <Utils/MessageBoxSink.h>
#include <Utils/Settings.h>
#include <Utils/Sync/GlobalSpeedCalculator.h>

#include "DialogDriver.h"
#include "Support/Files.h"
#include "Support/NoOpener.h"
#include "Support/Screenshot.h"
#include "WgtDownloader.h"
#include "WgtZentiq.h"

using namespace ZentiqTest;

namespace {

// Catches what the dialog opens instead of the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name, so Open has to stay a slot that takes one QUrl.
    UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    // Handlers are kept per scheme for the whole process, so this one has to go with its object.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened << url; }
};

QByteArray Bytes(int size, char fill)
{
    return QByteArray(size, fill);
}

// gtest builds a new fixture object for each test, so the server, the folder and the sink start
// fresh. Settings, the HTTP timing and the module widget belong to the process and carry over from
// test to test.
class WgtDownloaderTest : public ::testing::Test {
protected:
    // A failed ASSERT in here also keeps the test body from running, so the tests can rely on a
    // started server and a valid folder.
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(folder.isValid());
        // Starts from the current values, so the settings not named here stay as they are.
        Http::Timing timing = Http::Timing::Get();
        timing.connectTimeout = std::chrono::seconds(5);
        timing.reportInterval = std::chrono::milliseconds(5);
        Http::Timing::Set(timing);
        // Creating the widget registers the module's sheet, which gives btnOk the blue that
        // ExpectFinishedShot looks for.
        WgtZentiq::Instance(nullptr);
        StyleController::Init();
    }

    // Has to be called before AskSaveFolder, which asks for the folder before it shows the dialog.
    void AnswerFolder() { sink.AnswerPicker({folder.path()}); }
    QString Saved(const QString& name) const { return QDir(folder.path()).filePath(name); }

    MessageBoxSink sink;
    TestKit::HttpServer server;
    QTemporaryDir folder;
};

// Follows one batch from the folder question to the opened folder. The first and third URL differ
// in their query alone, so both want a.txt and the third, at index 2, is saved as a(2).txt.
TEST_F(WgtDownloaderTest, BatchLandsWholeAndOpensTheFolder)
{
    const QByteArray big = Bytes(512 * 1024, 'a');
    server.Route("GET", "/f/a.txt",
                 TestKit::HttpReply{200, {}, big, TestKit::HttpReply::Mode::Chunked, 0, 64 * 1024, 5});
    // The route is the decoded path, while the batch asks for it as %E4%B8%AD.
    server.Route("GET", QString::fromUtf8("/f/中.bin"), TestKit::HttpReply::Text(200, "zh"));
    QStringList speeds;
    auto* calculator = Sync::GlobalSpeedCalculator::Instance();
    Sync::GlobalSpeedCalculator::Timing speedTiming;
    speedTiming.reportInterval = std::chrono::milliseconds(20);
    Sync::GlobalSpeedCalculator::Timing::Set(speedTiming);
    QObject::connect(calculator, &Sync::GlobalSpeedCalculator::SglDownloadNetSpeed,
                     [&](const QString& text) { speeds << text; });
    // In place before the dialog opens, because the click on btnOk is what sends the folder's URL
    // to the desktop.
    UrlCatcher catcher;
    AnswerFolder();

    const DialogRun run = RunDialog(
        [&] {
            WgtDownloader::AskSaveFolder(
                {server.Url("/f/a.txt?x=1"), server.Url("/f/%E4%B8%AD.bin"), server.Url("/f/a.txt")});
        },
        [&](QDialog& d) {
            ASSERT_TRUE(WaitForTitle(d, "下载成功 (100%)"));
            EXPECT_EQ(Page(d), 0);
            EXPECT_TRUE(Button(d, "btnOk")->isVisible());
            EXPECT_EQ(Button(d, "btnOk")->text(), "打开文件夹");
            EXPECT_FALSE(Button(d, "btnCancel")->isVisible());
            EXPECT_FALSE(d.findChild<QLabel*>("labFileProgress")->text().isEmpty());
            EXPECT_FALSE(d.findChild<QLabel*>("labNetSpeed")->text().isEmpty());
            // Taken before the click below, which closes the dialog.
            ExpectFinishedShot(d, "ZentiqDownloader");
            Button(d, "btnOk")->click();
        });

    ASSERT_TRUE(run.opened);
    EXPECT_EQ(run.result, QDialog::Accepted);
    // Comparing the whole list also shows that the folder was opened once and nothing else was.
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(folder.path())});
    EXPECT_EQ(TestKit::ReadFile(Saved("a.txt")), big);
    EXPECT_EQ(TestKit::ReadFile(Saved(QString::fromUtf8("中.bin"))), "zh");
    EXPECT_EQ(TestKit::ReadFile(Saved("a(2).txt")), big);
    EXPECT_EQ(Settings::Instance()->GetLastUsedPath(), folder.path());
    // True once one report differs from the idle reading 0.00Kbps, so the test depends on no exact
    // speed.
    const auto moved = [&] {
        return std::any_of(speeds.begin(), speeds.end(), [](const QString& s) { return s != "0.00Kbps"; });
    };
    // The wait runs the event loop, so a report that comes after the dialog closed still counts.
    EXPECT_TRUE(QTest::qWaitFor(moved, 30000)) << speeds.join(' ').toStdString();
}

TEST_F(WgtDownloaderTest, AFolderTheDesktopCannotOpenIsNamedInABox)
{
    server.Route("GET", "/f/a.txt", TestKit::HttpReply::Text(200, "a"));
    AnswerFolder();
    // Has to exist before the click on btnOk, when the folder is to be opened.
    TestKit::NoOpener noOpener;
    const DialogRun run = RunDialog([&] { WgtDownloader::AskSaveFolder({server.Url("/f/a.txt")}); },
                                    [&](QDialog& d) {
                                        ASSERT_TRUE(WaitForTitle(d, "下载成功 (100%)"));
                                        Button(d, "btnOk")->click();
                                    });
    ASSERT_TRUE(run.opened);
    // The files are saved by then, so a folder that fails to open does not change the dialog's
    // result.
    EXPECT_EQ(run.result, QDialog::Accepted);
    const auto errors = sink.Shown(MessageBoxSink::Kind::Error);
    // Ends the test here if the list is empty, before errors[0] is read.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].title, "打开文件夹失败");
    EXPECT_TRUE(errors[0].text.contains(folder.path())) << errors[0].text.toStdString();
}

// The user's files stay byte for byte; a name that stands takes the next
// free number, also where a batch's own mark meets one.
TEST_F(WgtDownloaderTest, NamesThatStandInTheFolderAreNeverWrittenOver)
{
    // Each route has a text of its own, so the contents below tell which URL ended up under which
    // name.
    server.Route("GET", "/f/dup.png", TestKit::HttpReply::Text(200, "new f"));
    server.Route("GET", "/g/dup.png", TestKit::HttpReply::Text(200, "new g"));
    server.Route("GET", "/h/dup.png", TestKit::HttpReply::Text(200, "new h"));
    server.Route("GET", "/f/README", TestKit::HttpReply::Text(200, "new readme"));
    // dup.png and README stand in the way of the plain names. dup(2).png blocks both the first
    // number tried for dup.png and the mark the batch itself gives to index 2.
    const std::pair<QString, QByteArray> mine[] = {
        {"dup.png", "my dup"}, {"dup(2).png", "my dup(2)"}, {"README", "my readme"}};
    for (const auto& [name, content] : mine) {
        // The file object ends with each round of the loop, which flushes and closes the file
        // before the batch starts.
        QFile file(Saved(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    AnswerFolder();
    const DialogRun run = RunDialog(
        [&] {
            WgtDownloader::AskSaveFolder({server.Url("/f/dup.png"), server.Url("/g/dup.png"), server.Url("/h/dup.png"),
                                          server.Url("/f/README")});
        },
        [&](QDialog& d) {
            ASSERT_TRUE(WaitForTitle(d, "下载成功 (100%)"));
            Button(d, "btnClose")->click();
        });
    ASSERT_TRUE(run.opened);
    for (const auto& [name, content] : mine)
        EXPECT_EQ(TestKit::ReadFile(Saved(name)), content) << name.toStdString();
    // Index 0 keeps the batch name dup.png, which stands in the folder. Numbers for standing names
    // begin at 2, dup(2).png stands too, so 3 is the first free one.
    EXPECT_EQ(TestKit::ReadFile(Saved("dup(3).png")), "new f");
    // Here the 1 is the position in the batch, not a number from the folder: dup(1).png was free
    // and is used as it is.
    EXPECT_EQ(TestKit::ReadFile(Saved("dup(1).png")), "new g");
    // The batch name for index 2 is dup(2).png, which is the user's. The folder's number is added
    // to that whole name, before the extension.
    EXPECT_EQ(TestKit::ReadFile(Saved("dup(2)(2).png")), "new h");
    EXPECT_EQ(TestKit::ReadFile(Saved("README(2)")), "new readme");
    // Three files of the user and four downloads; one more would be a leftover, one less an
    // overwritten file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 7);
}

TEST_F(WgtDownloaderTest, ReportsDriveTitleBarAndTexts)
{
    // The dialog is not shown here. The test emits its signals itself and checks straight after,
    // with no event loop between, so the slots have to run within the emit.
    WgtDownloader dialog(folder.path(), {});
    EXPECT_EQ(Title(dialog), "下载中");
    EXPECT_EQ(dialog.findChild<QProgressBar*>("progressBar")->value(), 0);
    EXPECT_EQ(Page(dialog), 0);
    // isHidden tells what was set on the button itself. isVisible would be false for both buttons,
    // as their window is not on screen.
    EXPECT_TRUE(Button(dialog, "btnOk")->isHidden());
    EXPECT_FALSE(Button(dialog, "btnCancel")->isHidden());

    auto speed = Sync::Speed::New();
    speed->percent = 42;
    speed->progressText = "1.00MB/2.38MB";
    speed->speedText = "8.00Mbps";
    // The title is put together from the text given here and the percent of the report: "下载中" and
    // 42 become "下载中 (42%)".
    emit dialog.SglSpeed("下载中", speed);
    EXPECT_EQ(Title(dialog), "下载中 (42%)");
    EXPECT_EQ(dialog.findChild<QProgressBar*>("progressBar")->value(), 42);
    EXPECT_EQ(dialog.findChild<QLabel*>("labFileProgress")->text(), "1.00MB/2.38MB");
    EXPECT_EQ(dialog.findChild<QLabel*>("labNetSpeed")->text(), "8.00Mbps");

    // Success reads 100% in the title; the bar keeps the last report.
    emit dialog.SglResult(true);
    EXPECT_EQ(Title(dialog), "下载成功 (100%)");
    EXPECT_EQ(dialog.findChild<QProgressBar*>("progressBar")->value(), 42);
    EXPECT_TRUE(Button(dialog, "btnCancel")->isHidden());
    EXPECT_FALSE(Button(dialog, "btnOk")->isHidden());

    // A second dialog, since the first one already shows its success.
    WgtDownloader failed(folder.path(), {});
    emit failed.SglResult(false, "出错了");
    EXPECT_EQ(Title(failed), "下载失败");
    // Page 1 holds the error text; progress and success both stay on page 0.
    EXPECT_EQ(Page(failed), 1);
    EXPECT_EQ(failed.findChild<QLabel*>("labMsg")->text(), "出错了");
    EXPECT_FALSE(Button(failed, "btnCancel")->isHidden());
    EXPECT_TRUE(Button(failed, "btnOk")->isHidden());
}

TEST_F(WgtDownloaderTest, MissingFileShowsTheErrorAndCancelThenClosesAtOnce)
{
    AnswerFolder();
    // No route is set for this path, which is what brings the HTTP 404.
    const DialogRun run = RunDialog([&] { WgtDownloader::AskSaveFolder({server.Url("/f/none.txt")}); },
                                    [&](QDialog& d) {
                                        ASSERT_TRUE(WaitForTitle(d, "下载失败"));
                                        EXPECT_EQ(Page(d), 1);
                                        EXPECT_TRUE(d.findChild<QLabel*>("labMsg")->text().contains("HTTP 404"));
                                        EXPECT_FALSE(TestKit::Screenshot(&d, "ZentiqDownloaderFailed").isNull());
                                        EXPECT_TRUE(Button(d, "btnCancel")->isVisible());
                                        EXPECT_FALSE(Button(d, "btnOk")->isVisible());
                                        // The batch has ended by now, so this click has no
                                        // download to stop and closes the dialog.
                                        Button(d, "btnCancel")->click();
                                    });
    ASSERT_TRUE(run.opened);
    EXPECT_EQ(run.result, QDialog::Rejected);
    // A failed download must not leave an empty or partial file under its final name.
    EXPECT_FALSE(QFile::exists(Saved("none.txt")));
    // The folder was kept although the batch failed.
    EXPECT_EQ(Settings::Instance()->GetLastUsedPath(), folder.path());
}

// A batch whose download never moves; `close` ends the dialog once the
// request has arrived.
DialogRun RunStalled(TestKit::HttpServer& server, const std::function<void(QDialog&)>& close)
{
    // The reply declares 1000 bytes and then stalls, so the download can neither finish nor fail
    // by itself while the test closes the dialog.
    TestKit::HttpReply stall;
    stall.mode = TestKit::HttpReply::Mode::Stall;
    stall.declaredLength = 1000;
    server.Route("GET", "/f/slow.bin", stall);
    return RunDialog([&] { WgtDownloader::AskSaveFolder({server.Url("/f/slow.bin")}); },
                     [&](QDialog& d) {
                         // Without this wait the dialog could be closed before the download is
                         // under way, and the test would not cover a running batch.
                         ASSERT_TRUE(QTest::qWaitFor([&] { return server.RequestCount("/f/slow.bin") > 0; }, 30000));
                         close(d);
                     });
}

TEST_F(WgtDownloaderTest, CancellingAStalledDownloadWaitsThenClosesRejected)
{
    AnswerFolder();
    const DialogRun run = RunStalled(server, [](QDialog& d) { Button(d, "btnClose")->click(); });
    ASSERT_TRUE(run.opened);
    EXPECT_EQ(run.result, QDialog::Rejected);
    // The batch is still running at the click, so the dialog puts up the wait box, which the sink
    // records.
    EXPECT_FALSE(sink.Shown(MessageBoxSink::Kind::Wait).isEmpty());
    EXPECT_FALSE(QFile::exists(Saved("slow.bin")));
}

// Escape closes the dialog without the wait box; destroying it still stops
// the batch and waits for its end.
TEST_F(WgtDownloaderTest, DialogClosedAnotherWayStopsItsBatch)
{
    AnswerFolder();
    // QDialog answers Escape with reject(), so this way out does not pass through the click on
    // btnClose.
    const DialogRun run = RunStalled(server, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    ASSERT_TRUE(run.opened);
    EXPECT_EQ(run.result, QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(Saved("slow.bin")));
}

TEST_F(WgtDownloaderTest, CancelledFolderQuestionShowsNothingAndKeepsTheLastPath)
{
    // Differs from the folder the fixture made, so a path written by mistake would show in the
    // last checks.
    Settings::Instance()->SetLastUsedPath(folder.path() + "/before");
    // An empty answer stands for a question the user cancelled.
    sink.AnswerPicker({});
    // The callback runs only if a dialog does show; it then closes it, so the test fails on
    // run.opened instead of hanging.
    const DialogRun run =
        RunDialog([&] { WgtDownloader::AskSaveFolder({server.Url("/f/a.txt")}); }, [](QDialog& d) { d.reject(); });
    EXPECT_FALSE(run.opened);
    const auto asked = sink.Shown(MessageBoxSink::Kind::Folder);
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first().title, "选择保存路径");
    // The last used path is what the folder question starts from.
    EXPECT_EQ(asked.first().text, folder.path() + "/before");
    EXPECT_EQ(Settings::Instance()->GetLastUsedPath(), folder.path() + "/before");
    EXPECT_EQ(server.RequestCount("/f/a.txt"), 0);
}

} // namespace

#include "WgtDownloaderTests.moc"
