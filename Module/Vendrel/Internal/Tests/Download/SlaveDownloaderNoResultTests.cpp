// Frames the service has no result for: the frame download names them as
// failed instead of ending on "下载成功" with nothing written; the frames that
// have a result still download.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>

#include <chrono>
#include <map>

#include <Utils/MessageBoxSink.h>

#include "Controller/Controller.h"
#include "Download/WgtTaskSlaveDownloader.h"
#include "DownloadTestKit.h"
#include "ModalDriver/ModalDriver.h"

namespace {

using namespace VendrelTest;
using Kind = MessageBoxSink::Kind;

// Runs the frame download with a visible main window and a task row; message boxes, pickers and
// opened folders are caught by the recorders.
class SlaveDownloaderNoResult : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the rest would run on a half-made fixture.
        if (HasFatalFailure())
            return;
        main.resize(800, 600);
        main.show();
        Controller::Instance()->SetWidget(&main);
        auto task = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
        task->set_task_id("task-1234567");
        task->set_camera_name("Cam");
        // Differs from the folder the picker answers with, so files found under "picked" show that
        // the user's choice was used.
        task->set_save_dir((root.path() + "/proposed").toStdString());
        row = Model::TaskRender::NewTask(task);
    }

    // A reply with `keys`: frame id to object key ("" for an empty value).
    bs::FindTaskSlaveResultResp Reply(const std::map<std::string, std::string>& keys) const
    {
        bs::FindTaskSlaveResultResp reply;
        reply.mutable_basic()->set_ok(true);
        *reply.mutable_oss_entry() = SealedEntry();
        reply.set_bucket(bucket);
        // An empty key still creates a map entry, which keeps "present but empty" distinct from
        // "absent".
        for (const auto& [id, key] : keys)
            (*reply.mutable_key())[id] = key;
        return reply;
    }

    MessageBoxSink sink;
    OpenedUrls opened;
    QWidget main;
    Model::TaskRender::Type row;
};

QString Text(QWidget* dialog, const char* name)
{
    auto* label = dialog->findChild<QLabel*>(name);
    // A missing label reads as empty text, so a comparison fails instead of crashing on null.
    return label ? label->text() : QString();
}

TEST_F(SlaveDownloaderNoResult, FramesWithoutAResultAreNamedAndTheOthersDownload)
{
    PutObject("r/1/frame.zip", MakeZip({{"one.exr", "frame 1"}}));
    PutObject("r/4/frame.zip", MakeZip({{"four.exr", "frame 4"}}));
    // Frame 2 has no entry, frame 3 an empty one.
    fake.Push("FindTaskSlaveResult", Reply({{"s-1", "r/1/frame.zip"}, {"s-3", ""}, {"s-4", "r/4/frame.zip"}}));
    // Queued before Run, because the download asks for its folder while it is under way.
    sink.AnswerPicker({root.path() + "/picked"});

    TestKit::ModalDriver driver;
    // Turns null once the dialog is destroyed, which the wait after Run uses to know that it is
    // gone.
    QPointer<QWidget> shown;
    QString title, error;
    int page = -1;
    bool okShown = false;
    driver.OnShown("WgtTaskSlaveDownloader", [&](QWidget* dialog) {
        shown = dialog;
        ASSERT_TRUE(WaitFor([&] { return Text(dialog, "labTitle") == "下载失败"; }, std::chrono::seconds(20)))
            << Text(dialog, "labTitle").toStdString();
        // One more round of events lets updates that come with the title reach the other widgets
        // before they are read.
        QApplication::processEvents();
        title = Text(dialog, "labTitle");
        error = Text(dialog, "labErr");
        page = dialog->findChild<QStackedWidget*>("stackedWidget")->currentIndex();
        okShown = dialog->findChild<QToolButton*>("btnOk")->isVisible();
        // The third frame is named "<b>3</b>"; as rich text the label would show a bold 3 instead
        // of the name.
        EXPECT_EQ(dialog->findChild<QLabel*>("labErr")->textFormat(), Qt::PlainText);
        dialog->findChild<QToolButton*>("btnCancel")->click();
    });
    // Frames 1 and 4 have keys, 2 has no entry and 3 an empty one, so the error must list 2 and 3
    // by display name, not by id.
    WgtTaskSlaveDownloader::Run(row, {"s-1", "s-2", "s-3", "s-4"},
                                {{"s-1", "1"}, {"s-2", "2"}, {"s-3", "<b>3</b>"}, {"s-4", "4"}});
    ASSERT_TRUE(WaitFor([&] { return driver.Handled() == 1 && !shown; }, std::chrono::seconds(30)));

    EXPECT_EQ(title, "下载失败");
    EXPECT_EQ(page, 1);
    EXPECT_EQ(error, "以下帧没有渲染结果：2、<b>3</b>\n其余帧已下载。");
    EXPECT_TRUE(okShown) << "what did download can be opened";
    const QString folder = root.path() + "/picked/Cam(1234567)";
    // Both contents, "frame 1" and "frame 4", are 7 bytes; a missing file would give 0, so the
    // size also proves that it exists.
    EXPECT_EQ(QFile(folder + "/one.exr").size(), 7);
    EXPECT_EQ(QFile(folder + "/four.exr").size(), 7);
    EXPECT_TRUE(sink.Shown(Kind::Error).isEmpty());
}

TEST_F(SlaveDownloaderNoResult, NoResultAtAllFailsBeforeAskingForAFolder)
{
    // The cases cover an absent entry, an empty entry whose frame has no display name and so
    // appears by its id, and a long list: of the 12 ids a to l the first ten are named and the
    // total follows.
    const struct {
        const char* name;
        std::map<std::string, std::string> keys;
        QStringList frames;
        QHash<QString, QString> names;
        QString text;
    } cases[] = {
        {"no entry", {}, {"s-7"}, {{"s-7", "7"}}, "以下帧没有渲染结果：7"},
        {"empty entry, no name", {{"s-8", ""}}, {"s-8"}, {}, "以下帧没有渲染结果：s-8"},
        {"many", {},
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}, {},
         "以下帧没有渲染结果：a、b、c、d、e、f、g、h、i、j等12帧"},
    };
    TestKit::ModalDriver driver;
    // Closes a dialog that should not appear, so a regression fails the count at the end instead
    // of leaving the dialog open.
    driver.OnShown("WgtTaskSlaveDownloader", [](QWidget* dialog) { dialog->close(); });
    for (const auto& c : cases) {
        // Forgets the previous case's boxes, so index 0 below belongs to this case.
        sink.Clear();
        fake.Push("FindTaskSlaveResult", Reply(c.keys));
        WgtTaskSlaveDownloader::Run(row, c.frames, c.names);
        ASSERT_TRUE(WaitFor([&] { return !sink.Shown(Kind::Error).isEmpty(); })) << c.name;
        EXPECT_EQ(sink.Shown(Kind::Error)[0].title, "下载失败") << c.name;
        EXPECT_EQ(sink.Shown(Kind::Error)[0].text, c.text) << c.name;
        EXPECT_TRUE(sink.Shown(Kind::Folder).isEmpty()) << c.name;
    }
    EXPECT_EQ(driver.Handled(), 0);
}

} // namespace
