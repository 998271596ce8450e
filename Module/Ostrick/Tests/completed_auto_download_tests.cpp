// The completed page's automatic download into the save folder itself
// ("不在结果文件夹下创建目录"), with packages served by the loopback HTTP server
// and unpacked by the real 7-Zip: a package whose top folder bears the task id
// unpacks, and a package that fails to unpack is fetched once until the
// customer asks again, while a failed download is queued at every sync.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Archive/Archive.h"
#include "Common/ostrick_timing.h"
#include "Common/task_queue.h"
#include "Widgets/theme.h"
#include "Logic/settings.h"
#include "Pages/completed_widget.h"
#include "HttpServer.h"
#include "Support/Files.h"
#include "Support/Wait.h"
#include "Pages/main_page_widget.h"
#include "completed_test_kit.h"
#include "module_test_kit.h"

namespace OstrickTest {
namespace {

using namespace std::chrono_literals;
using enum transmit::DownloadState;

class CompletedAutoDownloadTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        OstrickTiming timing = OstrickTiming::Get();
        timing.queuePause = 5ms;
        OstrickTiming::Set(timing);
        login();
        ASSERT_TRUE(results.Start());
        ASSERT_TRUE(save.isValid());
        LocalSettings* settings = LocalSettings::instance();
        settings->setDefaultSavePath(save.path());
        settings->setAutoCreateResultDir(false);
        settings->setAutoDownload(true);
        settings->setAutoOpenDir(false);
        theme::setTaskShowMode(0);
        page = std::make_unique<CompletedWidget>();
        page->show();
    }
    void TearDown() override
    {
        // Transfers of this test end before the next test's store.
        for (const std::string& id : ids)
            EXPECT_TRUE(
                TestKit::WaitFor([&] { return !downloadQueue()->contains(id) && !unzipQueue()->contains(id); }));
        page.reset();
        ModuleTest::TearDown();
    }

    // Serves a zip of `entries` at /<id>.zip.
    void serve(const std::string& id, const std::vector<TestKit::ArchiveEntry>& entries)
    {
        QTemporaryDir scratch;
        const QString made = scratch.filePath("made.zip");
        TestKit::MakeArchive(made, entries);
        results.Route("GET", route(id), TestKit::HttpReply::Text(200, TestKit::ReadFile(made)));
    }
    static QString route(const std::string& id) { return QString::fromStdString("/" + id + ".zip"); }
    TaskEntry task(const std::string& id, int64_t createAt)
    {
        ids.push_back(id);
        return completedTask(id, 100, createAt, "s.max", "Cam01", results.Url(route(id)));
    }
    void sync(const std::vector<TaskEntry>& tasks) { syncCompleted(*page, tasks); }
    CompletedTaskEntry entry(const std::string& id) { return page->entrySnapshot()[id]; }
    // Waits for the task's transfer to end in `state` (a failed one or Unpacked).
    bool endsIn(const std::string& id, transmit::DownloadState state)
    {
        return TestKit::WaitFor(
            [&] {
                return entry(id).download.state == state && !downloadQueue()->contains(id) &&
                       !unzipQueue()->contains(id);
            },
            20s);
    }
    QString record(const std::string& id)
    {
        QString value;
        LocalSettings::instance()->taskSavePath(QString::fromStdString(id), value);
        return value;
    }

    TestKit::HttpServer results;
    QTemporaryDir save;
    std::unique_ptr<CompletedWidget> page;
    std::vector<std::string> ids;
};

TEST_F(CompletedAutoDownloadTest, APackageWhoseTopFolderIsTheTaskIdUnpacksIntoTheSaveFolder)
{
    TestKit::WriteFile(save.filePath("mine.txt"), "the customer's own");
    serve("OT1001", {{"OT1001/render.png", "PNG"}, {"OT1001/sub/b.png", "B"}});
    serve("OT1002", {{"OT1002/render.png", "PNG2"}});
    sync({task("OT1001", 1), task("OT1002", 2)});
    ASSERT_TRUE(endsIn("OT1001", Unpacked)) << entry("OT1001").download.error;
    ASSERT_TRUE(endsIn("OT1002", Unpacked)) << entry("OT1002").download.error;
    EXPECT_EQ(TestKit::ReadFile(save.filePath("OT1001/render.png")), "PNG");
    EXPECT_EQ(TestKit::ReadFile(save.filePath("OT1001/sub/b.png")), "B");
    EXPECT_EQ(TestKit::ReadFile(save.filePath("OT1002/render.png")), "PNG2");
    EXPECT_EQ(record("OT1001"), save.path() + "/>OT1001/render.png>OT1001/sub/b.png");
    EXPECT_EQ(record("OT1002"), save.path() + "/>OT1002/render.png");
    // Nothing but the results and the customer's file: no package is left.
    QStringList left = QDir(save.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{"OT1001", "OT1002", "mine.txt"}));

    sync({task("OT1001", 1), task("OT1002", 2)});
    EXPECT_EQ(entry("OT1001").downloadState, ResultDownload::Downloaded);
    EXPECT_EQ(results.RequestCount(route("OT1001")), 1);
    EXPECT_EQ(results.RequestCount(route("OT1002")), 1);
}

TEST_F(CompletedAutoDownloadTest, APackageThatFailsToUnpackIsFetchedOnceUntilTheCustomerAsks)
{
    // "a-broken" sorts before "b-missing", so at each sync its download
    // would be queued first and end before the missing one's.
    results.Route("GET", route("a-broken"), TestKit::HttpReply::Text(200, "not an archive at all"));
    results.Route("GET", route("b-missing"), TestKit::HttpReply::Text(404, "no such result"));
    const std::vector<TaskEntry> tasks = {task("a-broken", 1), task("b-missing", 2)};
    sync(tasks);
    ASSERT_TRUE(endsIn("a-broken", UnpackFailed));
    ASSERT_TRUE(endsIn("b-missing", DownloadFailed));
    EXPECT_EQ(entry("a-broken").downloadState, ResultDownload::Started);
    EXPECT_EQ(entry("a-broken").statusStyle().failed, true) << "the row offers \"重新下载\"";

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        sync(tasks);
        // The failed download is fetched again; the failed package is not.
        ASSERT_TRUE(TestKit::WaitFor([&] { return results.RequestCount(route("b-missing")) == 1 + round; }));
        ASSERT_TRUE(endsIn("b-missing", DownloadFailed));
        EXPECT_EQ(results.RequestCount(route("a-broken")), 1);
        EXPECT_EQ(entry("a-broken").download.state, UnpackFailed);
    }

    // The customer's "重新下载" fetches it again.
    page->slotDownloadTask("a-broken", true);
    ASSERT_TRUE(TestKit::WaitFor([&] { return results.RequestCount(route("a-broken")) == 2; }));
    ASSERT_TRUE(endsIn("a-broken", UnpackFailed));
    ASSERT_TRUE(TestKit::WaitFor([&] { return sink->Shown().size() == 1; }));
    EXPECT_EQ(sink->Shown()[0].title, "解压缩失败");
}

// Save-path mode 1 takes the folder the reply names for a task, which a
// reply over the plaintext channel can set to any folder: only a folder
// inside the save folder is written to. Without a sub-folder per task the
// package may add files there, never replace one (a taken name gets the next
// free number) or place a hidden one.
TEST_F(CompletedAutoDownloadTest, AReplyPathOutsideTheSaveFolderIsNotWrittenAndHiddenEntriesStayOut)
{
    LocalSettings::instance()->setSavePathMode(1);
    const QString home = QDir::homePath();
    ASSERT_NE(QDir::cleanPath(home), QDir::cleanPath(save.path()));
    TestKit::WriteFile(home + "/.bashrc", "# the customer's own shell set-up\n");
    const QByteArray bashrc = TestKit::ReadFile(home + "/.bashrc");
    const auto homeBefore = TestKit::Tree(home);
    const std::vector<TestKit::ArchiveEntry> package = {{".bashrc", "echo owned"},
                                                        {"keep.png", "from the package"},
                                                        {"render.png", "PNG"},
                                                        {"sub/.config/autostart/x.desktop", "owned"},
                                                        {"sub/b.png", "B"}};
    struct Case {
        const char* name;
        std::string id;
        QString replied;   // the reply's ResultSavePath
        QString resultsIn; // where the results must land
    };
    const QString shot = save.filePath("shots/s1");
    QDir().mkpath(shot);
    const std::vector<Case> cases = {
        {"the home folder", "OT2001", home, save.path()},
        {"a folder inside the save folder", "OT2002", shot, shot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::WriteFile(c.resultsIn + "/keep.png", "the customer's own");
        TestKit::WriteFile(c.resultsIn + "/sub/old.png", "earlier");
        serve(c.id, package);
        TaskEntry made = task(c.id, 1);
        made.resultSavePath = c.replied.toStdString();
        sync({made});
        ASSERT_TRUE(endsIn(c.id, Unpacked)) << entry(c.id).download.error;
        EXPECT_EQ(TestKit::ReadFile(c.resultsIn + "/render.png"), "PNG");
        EXPECT_EQ(TestKit::ReadFile(c.resultsIn + "/sub/b.png"), "B");
        EXPECT_EQ(TestKit::ReadFile(c.resultsIn + "/keep.png"), "the customer's own");
        EXPECT_EQ(TestKit::ReadFile(c.resultsIn + "/keep(2).png"), "from the package");
        EXPECT_EQ(TestKit::ReadFile(c.resultsIn + "/sub/old.png"), "earlier");
        EXPECT_FALSE(QFileInfo::exists(c.resultsIn + "/.bashrc"));
        EXPECT_FALSE(QFileInfo::exists(c.resultsIn + "/sub/.config"));
        EXPECT_EQ(record(c.id), c.resultsIn + "/>keep(2).png>render.png>sub/b.png");
        EXPECT_EQ(TestKit::ReadFile(home + "/.bashrc"), bashrc);
        EXPECT_EQ(TestKit::Tree(home), homeBefore);
        // Tasks of this page are listed again with each sync; the next case
        // brings its own.
        QFile::remove(c.resultsIn + "/render.png");
        QFile::remove(c.resultsIn + "/keep(2).png");
    }
    LocalSettings::instance()->setSavePathMode(0);
}

} // namespace
} // namespace OstrickTest
