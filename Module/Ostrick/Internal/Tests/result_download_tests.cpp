// The result road through the real download and unzip queues: the loopback
// HTTP server, the real 7-Zip and the real settings store; the folder opening
// through sysutil's opener seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "Archive/Archive.h"
#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "HttpServer.h"
#include "Logic/settings.h"
#include "Logic/transmit/task_downloader.h"
#include "Support/Files.h"
#include "Support/Wait.h"

namespace {

using namespace std::chrono_literals;
using enum transmit::DownloadState;

// Holds a task id in a queue until released.
class HeldTask : public TaskQueue::Task {
public:
    explicit HeldTask(std::string key)
        : key(std::move(key))
    {
    }
    std::string id() override { return key; }
    void exec() override { gate.get_future().wait(); }
    void cancel() override {}
    std::string key;
    std::promise<void> gate;
};

class OstrickResultDownloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        OstrickTiming timing = OstrickTiming::Get();
        timing.poolPause = 5ms;
        timing.queuePause = 5ms;
        OstrickTiming::Set(timing);
        ASSERT_TRUE(server.Start());
        TestKit::MakeArchive(save.filePath("made.zip"), {{"a.png", "A"}, {"sub/b.png", "B"}});
        QFile made(save.filePath("made.zip"));
        ASSERT_TRUE(made.open(QIODevice::ReadOnly));
        server.Route("GET", "/result", TestKit::HttpReply::Text(200, made.readAll()));
        made.remove();
        server.Route("GET", "/damaged", TestKit::HttpReply::Text(200, "not an archive at all"));
        LocalSettings::instance()->setAutoCreateResultDir(true);
        LocalSettings::instance()->setAutoOpenDir(false);
        sysutil::setUrlOpener([this](const QUrl& url) {
            std::lock_guard lock(mutex);
            opened.append(url.toLocalFile());
            return true;
        });
    }
    void TearDown() override { sysutil::setUrlOpener({}); }

    std::shared_ptr<transmit::TaskDownloader> task(const std::string& id, const QString& path)
    {
        auto made = std::make_shared<transmit::TaskDownloader>(id);
        made->sceneName = "s.max";
        made->cameraName = "Cam01";
        made->url = server.Url(path).toStdString();
        made->savePath = save.filePath(QString::fromStdString(id)).toStdString();
        made->callback = [this](const transmit::DownloadProgress& record) {
            std::lock_guard lock(mutex);
            states.push_back(record.state);
            last = record;
            if (record.state == Unpacking && record.progress == 0 && duringUnzip)
                duringUnzip();
        };
        return made;
    }
    // Runs a download to its last state (2, 5 or 6).
    void run(const std::shared_ptr<transmit::TaskDownloader>& made)
    {
        ASSERT_TRUE(downloadQueue()->push(made));
        ASSERT_TRUE(TestKit::WaitFor([&] {
            std::lock_guard lock(mutex);
            return last.state == DownloadFailed || last.state == UnpackFailed || last.state == Unpacked;
        }));
        ASSERT_TRUE(TestKit::WaitFor([&] { return !unzipQueue()->contains(made->taskId); }));
    }
    QString record(const std::string& id)
    {
        QString value;
        LocalSettings::instance()->taskSavePath(QString::fromStdString(id), value);
        return value;
    }

    TestKit::HttpServer server;
    QTemporaryDir save;
    std::mutex mutex;
    std::vector<transmit::DownloadState> states;
    transmit::DownloadProgress last;
    QStringList opened;
    std::function<void()> duringUnzip;
};

TEST_F(OstrickResultDownloadTest, DownloadsUnpacksIntoTheSubFolderAndRecordsOnlyNewFiles)
{
    const QString folder = save.filePath("[s.max-Cam01-123456]");
    TestKit::WriteFile(folder + "/a.png", "earlier");
    TestKit::WriteFile(folder + "/old.txt", "earlier");
    // What an interrupted unpacking left behind is no result of this one.
    TestKit::WriteFile(folder + "/.ostrick-unpack-Ab12Cd/left.png", "left");
    LocalSettings::instance()->setAutoOpenDir(true);
    run(task("task123456", "/result"));
    EXPECT_EQ(last.state, Unpacked);
    EXPECT_EQ(states.front(), Downloading);
    EXPECT_NE(std::find(states.begin(), states.end(), Downloaded), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), Unpacking), states.end());
    EXPECT_TRUE(QFileInfo::exists(folder + "/sub/b.png"));
    EXPECT_FALSE(QFileInfo::exists(save.filePath("task123456")));
    EXPECT_EQ(record("task123456"), folder + ">/sub/b.png");
    EXPECT_EQ(opened, QStringList{folder});
    EXPECT_EQ(QDir(folder).entryList({".ostrick-unpack-*"}, QDir::Dirs | QDir::Hidden),
              QStringList{".ostrick-unpack-Ab12Cd"})
        << "this unpacking's staging folder is gone";
}

TEST_F(OstrickResultDownloadTest, WithoutSubFoldersOtherTransfersFilesAreNotListed)
{
    LocalSettings::instance()->setAutoCreateResultDir(false);
    auto downloading = std::make_shared<HeldTask>("next");
    auto waiting = std::make_shared<HeldTask>("queued");
    duringUnzip = [&, once = std::make_shared<std::once_flag>()] {
        std::call_once(*once, [&] {
            // The next download's temporary file and a finished package waiting
            // for its unpacking land beside this one while it unpacks.
            ASSERT_TRUE(downloadQueue()->push(downloading));
            ASSERT_TRUE(unzipQueue()->push(waiting));
            TestKit::WriteFile(save.filePath("next.Ab12Cd"), "partial");
            TestKit::WriteFile(save.filePath("queued"), "package");
        });
    };
    run(task("second", "/result"));
    downloading->gate.set_value();
    waiting->gate.set_value();
    EXPECT_EQ(last.state, Unpacked);
    EXPECT_EQ(record("second"), save.path() + "/>a.png>sub/b.png");
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(OstrickResultDownloadTest, FailedDownloadQueuesNoUnpacking)
{
    run(task("missing", "/absent"));
    EXPECT_EQ(last.state, DownloadFailed);
    EXPECT_EQ(last.error.rfind(transmit::downloadErrorTips + "\n\n错误代码:\n", 0), 0u);
    EXPECT_EQ(std::find(states.begin(), states.end(), Unpacking), states.end());
    EXPECT_FALSE(LocalSettings::instance()->hasTaskSavePath("missing"));
}

TEST_F(OstrickResultDownloadTest, DamagedPackageEndsInStateFiveAndStays)
{
    run(task("broken", "/damaged"));
    EXPECT_EQ(last.state, UnpackFailed);
    EXPECT_EQ(last.error.rfind(transmit::unzipErrorTips + "\n\n错误代码:\n", 0), 0u);
    EXPECT_TRUE(QFileInfo::exists(save.filePath("broken")));
    EXPECT_FALSE(LocalSettings::instance()->hasTaskSavePath("broken"));
}

} // namespace
