// The completed page against the fake service, its result packages served by
// the loopback HTTP server and unpacked by the real 7-Zip; menus answered
// through ContextMenu's picker, dialogs through the sink and ModalDriver.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include "Archive/Archive.h"
#include "Common/ostrick_timing.h"
#include "Common/task_queue.h"
#include "Widgets/theme.h"
#include "Logic/settings.h"
#include "ModalDriver/ModalDriver.h"
#include "Pages/completed_widget.h"
#include "Support/Files.h"
#include "Support/Wait.h"
#include "TaskView/completed_task_widget.h"
#include "TaskView/table_widget.h"
#include "TaskView/task_detail_widget.h"
#include "Widgets/context_menu.h"
#include "Pages/main_page_widget.h"
#include "Widgets/null_task_widget.h"
#include "skin_test_kit.h"
#include "completed_test_kit.h"
#include "module_test_kit.h"

namespace OstrickTest {
namespace {

using namespace std::chrono_literals;
using Kind = MessageBoxSink::Kind;

// Drives a completed page through its buttons, slots, table clicks and task menu, and checks what
// reaches the customer, the settings, the fake service and the loopback server. Tasks enter
// through sync; a download then passes through the download queue and the unzip queue while the
// tests poll fresh snapshots of the page's entries. Request counts on the server tell whether
// something was fetched, and the sink records the dialogs. Settings, show mode, timing and the
// menu picker are global, so SetUp puts them in a known state before the page is built, and
// TearDown waits for running transfers before the page goes. A last test outside the fixture
// compares the search icon of two pages.
class CompletedPageTest : public ModuleTest {
protected:
    // The server must be running and its route set before a task is made, since each task's
    // package address comes from the server. Settings and show mode are set before the page is
    // constructed.
    void SetUp() override
    {
        ModuleTest::SetUp();
        OstrickTiming timing = OstrickTiming::Get();
        timing.queuePause = 5ms;
        timing.copyTipPause = 20ms;
        OstrickTiming::Set(timing);
        login();
        ASSERT_TRUE(results.Start());
        const QString made = QDir::tempPath() + "/made.zip";
        TestKit::MakeArchive(made, {{"a.png", "A"}, {"sub/b.png", "B"}});
        results.Route("GET", "/result", TestKit::HttpReply::Text(200, TestKit::ReadFile(made)));
        // The bytes already sit in the reply, so the file is no longer needed and does not lie
        // about during the test.
        QFile::remove(made);
        LocalSettings* settings = LocalSettings::instance();
        // Off by default, so that a sync alone fetches nothing. A test of automatic downloads
        // turns it on before its first sync.
        settings->setAutoDownload(false);
        settings->setAutoOpenDir(false);
        // Mode 0 is the list and 1 the table. The mode is global, so one left behind by another
        // test would otherwise decide which view this page opens with.
        theme::setTaskShowMode(0);
        page = std::make_unique<CompletedWidget>();
        page->resize(904, 605);
        page->show();
    }

    // The order matters: transfers end first, then the page is destroyed, and the module
    // underneath it is taken down last.
    void TearDown() override
    {
        ContextMenu::setPicker({});
        // Transfers of the page's tasks end before the next test's store.
        EXPECT_TRUE(TestKit::WaitFor([&] {
            // A test may have destroyed the page itself, as the one with the new user does; there
            // are then no entries to wait for.
            if (!page)
                return true;
            for (const auto& [id, entry] : page->entrySnapshot()) {
                if (downloadQueue()->contains(id) || unzipQueue()->contains(id))
                    return false;
            }
            return true;
        }));
        page.reset();
        ModuleTest::TearDown();
    }

    // Tasks share the one address, so the count for "/result" is the sum over all tasks of a test.
    // A test that needs a failing download replaces resultPackageUrl.
    TaskEntry task(const std::string& id, int status, int64_t createAt, const std::string& scene = "s.max",
                   const std::string& camera = "c")
    {
        return completedTask(id, status, createAt, scene, camera, results.Url("/result"));
    }
    void sync(const std::vector<TaskEntry>& tasks) { syncCompleted(*page, tasks); }
    // The balance of the session's last basic asset.
    void setBalance(float balance)
    {
        // The fake's reply is changed first and then fetched at once, so the session already knows
        // the new balance when this returns. An ASSERT in a helper leaves only the helper, not the
        // test that called it.
        pb::SyncAssetsResponse reply = syncReply(60, "me", {}, false);
        reply.mutable_assets()->mutable_basicasset()->set_balance(balance);
        fake->Set("SyncAssets", reply);
        quint32 wait = 0;
        pb::Assets assets;
        QString error;
        ASSERT_TRUE(session()->syncAssets(&wait, &assets, &error)) << error.toStdString();
    }
    // Looks the id up afresh on each call, which is what lets the waiting loops see progress. An
    // id the page does not hold gives a default entry instead of an error, so a mistyped id shows
    // up only in a failed expectation.
    CompletedTaskEntry entry(const std::string& id) { return page->entrySnapshot()[id]; }
    // Waits for the state of the result, not for the transfer's own state; false means that the
    // wait ran out.
    bool downloaded(const std::string& id)
    {
        return TestKit::WaitFor([&] { return entry(id).downloadState == ResultDownload::Downloaded; });
    }

    QWidget* current() { return page->findChild<QStackedWidget*>("stackedWidget")->currentWidget(); }
    TableWidget* table() { return page->findChild<TableWidget*>(); }
    // The list is reached through its fixed place, index 1 of the stack, so it is found even while
    // another view is in front. The owner is a parameter because one test looks into the main
    // page's completed page, not the fixture's.
    static QListWidget* listView(CompletedWidget* owner)
    {
        return owner->findChild<QStackedWidget*>("stackedWidget")->widget(1)->findChild<QListWidget*>();
    }
    // Hidden items are left out because the list keeps spare rows and hides them; counting the
    // items would not give the number of tasks shown.
    QStringList listed()
    {
        QStringList ids;
        QListWidget* view = listView(page.get());
        for (int i = 0; i < view->count(); ++i) {
            if (!view->item(i)->isHidden())
                ids << qobject_cast<CompletedTaskWidget*>(view->itemWidget(view->item(i)))->taskId();
        }
        return ids;
    }
    // Covers one table page: rows without a task are hidden, and tasks beyond kPageSize would not
    // appear here.
    QStringList tabled()
    {
        QStringList ids;
        auto* view = table()->findChild<QTableView*>();
        for (int row = 0; row < TableWidget::kPageSize; ++row) {
            if (!view->isRowHidden(row))
                ids << table()->taskIdAt(row);
        }
        return ids;
    }
    void click(const char* name) { page->findChild<QAbstractButton*>(name)->click(); }
    // Answers the next menus without showing them, and checks the full list of entries in order
    // each time, so a renamed or moved entry fails every test that opens the menu. The text is
    // captured by value since the picker outlives this call; it stays in place until it is
    // replaced or TearDown clears it.
    void pickMenu(const QString& text)
    {
        ContextMenu::setPicker([text](const QStringList& entries) {
            EXPECT_EQ(entries, (QStringList{"复制订单号", "打开结果文件夹", "跳转到浏览器下载", "克隆任务",
                                            "发送结果至邮箱", "下载源文件", "删除任务"}));
            return text;
        });
    }

    TestKit::HttpServer results;
    std::unique_ptr<CompletedWidget> page;
};

TEST_F(CompletedPageTest, SearchAndNewestFirstInListAndTable)
{
    // The creation times 4, 3, 2, 1 belong to D, A, Cam-id and B, which is the order expected
    // without a filter.
    sync({task("A", 100, 3, "CamScene"), task("B", 100, 1, "s", "Cam01"), task("Cam-id", 100, 2),
          task("D", 100, 4, "other", "cam02")});
    struct Case {
        QString search;
        QStringList shown;
    };
    // The search respects case and looks at scene, id and camera: "Cam" finds A by its scene,
    // Cam-id by its id and B by its camera, while "cam" finds only D by "cam02". A text of blanks
    // filters nothing.
    const Case cases[] = {{"Cam", {"A", "Cam-id", "B"}}, {"cam", {"D"}}, {"   ", {"D", "A", "Cam-id", "B"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        page->findChild<QLineEdit*>("lineEditSearch")->setText(c.search);
        theme::setTaskShowMode(0);
        // The view is read straight after this, so the refresh has to take in the new search text
        // before the emit returns.
        emit page->sglRefresh();
        EXPECT_EQ(listed(), c.shown);
        click("btnShowTable");
        EXPECT_EQ(current(), table());
        EXPECT_EQ(tabled(), c.shown);
        click("btnShowList");
    }
}

TEST_F(CompletedPageTest, FourModesAndBackWithCheckMarksKept)
{
    // No tasks at all bring up the placeholder instead of an empty list.
    sync({});
    EXPECT_NE(dynamic_cast<NullTaskWidget*>(current()), nullptr);
    EXPECT_FALSE(page->findChild<QPushButton*>("btnBack")->isVisible());

    sync({task("A", 100, 2), task("B", 100, 1)});
    EXPECT_EQ(listed(), (QStringList{"A", "B"}));
    page->slotCheckedTask("B", true);
    // C is the newest and takes row 0, which moves B from row 1 to row 2. The mark must follow the
    // id, not the row, hence the check of cell (2, 0) in the table below.
    sync({task("A", 100, 2), task("B", 100, 1), task("C", 100, 3)});
    EXPECT_TRUE(entry("B").checked) << "a sync keeps the check mark";
    EXPECT_EQ(page->checkedTaskIds(), QStringList{"B"});

    click("btnShowTable");
    EXPECT_EQ(theme::taskShowMode(), 1);
    EXPECT_TRUE(table()->itemAt(2, 0).checked);
    EXPECT_EQ(page->checkedTaskIds(), QStringList{"B"});

    // The detail view hides both tool bars and offers the way back, which must lead to the table
    // it was opened from, not to the list.
    page->showDetail("A");
    EXPECT_NE(qobject_cast<TaskDetailWidget*>(current()), nullptr);
    EXPECT_TRUE(page->findChild<QPushButton*>("btnBack")->isVisible());
    EXPECT_FALSE(page->findChild<QWidget*>("wb1")->isVisible());
    EXPECT_FALSE(page->findChild<QWidget*>("wb2")->isVisible());
    click("btnBack");
    EXPECT_EQ(current(), table());
    EXPECT_TRUE(page->findChild<QWidget*>("wb1")->isVisible());
    click("btnShowList");
    EXPECT_EQ(page->checkedTaskIds(), QStringList{"B"}) << "a mode switch keeps it too";
}

TEST_F(CompletedPageTest, AutoDownloadQueuesEachTaskWithoutRecordOnce)
{
    LocalSettings::instance()->setAutoDownload(true);
    // A record alone makes a task count as downloaded; nothing was ever fetched for this one.
    ASSERT_TRUE(LocalSettings::instance()->setTaskSavePath("rec", QDir::tempPath()));
    TaskEntry failing = task("bad", 100, 4);
    failing.resultPackageUrl = results.Url("/missing").toStdString();
    const std::vector<TaskEntry> tasks = {task("ok", 100, 1), task("t92", 92, 2), task("rec", 100, 3), failing};
    sync(tasks);
    // The second sync comes while the first one's downloads may still be queued or running, and
    // must not queue them again.
    sync(tasks);
    EXPECT_EQ(entry("rec").downloadState, ResultDownload::Downloaded);
    EXPECT_EQ(entry("t92").downloadState, ResultDownload::NotDownloaded);
    ASSERT_TRUE(downloaded("ok"));
    EXPECT_EQ(entry("ok").download.state, transmit::DownloadState::Unpacked);
    EXPECT_EQ(entry("ok").statusStyle().label, "已下载");
    // "t92" and "rec" have the same address as "ok", so a count of 1 also shows that neither of
    // them was fetched.
    EXPECT_EQ(results.RequestCount("/result"), 1) << "never twice";
    ASSERT_TRUE(
        TestKit::WaitFor([&] { return entry("bad").download.state == transmit::DownloadState::DownloadFailed; }));
    // After a failure the result stays Started; only the transfer's state tells that it went
    // wrong.
    EXPECT_EQ(entry("bad").downloadState, ResultDownload::Started);
    // Read just before the sync and compared with "greater than", because the earlier syncs may
    // already have caused more than one try.
    const int tries = results.RequestCount("/missing");
    sync(tasks);
    EXPECT_TRUE(TestKit::WaitFor([&] { return results.RequestCount("/missing") > tries; }))
        << "a failed download is queued again at the next sync";
    EXPECT_EQ(results.RequestCount("/result"), 1);
    EXPECT_TRUE(sink->Shown().isEmpty()) << "automatic downloads report only through their state";
}

TEST_F(CompletedPageTest, ATaskIdThatIsNoPlainNameFailsItsRowAndWritesNothing)
{
    // The save folder lies three levels down, so an escape would land in root.
    QTemporaryDir root;
    const QString save = root.filePath("a/b/save");
    TestKit::WriteFile(save + "/mine.txt", "the customer's own");
    TestKit::WriteFile(root.filePath("a/kept.txt"), "outside");
    // A folder per task is switched on, so that folder names are built from task data here.
    LocalSettings* settings = LocalSettings::instance();
    settings->setDefaultSavePath(save);
    settings->setAutoCreateResultDir(true);
    settings->setAutoDownload(true);
    // Taken after the two files are written and before the first sync, so it holds exactly what
    // must still be there at the end.
    const auto before = TestKit::Tree(root.path());

    // The ids cover steps upwards, both kinds of separator, the dot names, the empty id, control
    // characters and an absolute path. The id with a zero byte needs its length of 3 spelled out,
    // or the string would end after "a".
    const std::vector<std::string> hostile = {
        "../x", "../../y", "../.config/autostart/x.desktop", "a/b",  "a\\b",  "..",
        ".",    "",        std::string("a\0b", 3),           "a\nb", "a\x7f", "/tmp/abs"};
    std::vector<TaskEntry> tasks;
    for (size_t i = 0; i < hostile.size(); ++i)
        tasks.push_back(task(hostile[i], 100, static_cast<int64_t>(i)));
    tasks.push_back(task("plain123456", 100, 99));
    // All ids go in with one sync, so the plain one also shows that the refused ones do not hold
    // up the rest.
    sync(tasks);
    for (const std::string& id : hostile) {
        SCOPED_TRACE(testing::PrintToString(id));
        ASSERT_TRUE(
            TestKit::WaitFor([&] { return entry(id).download.state == transmit::DownloadState::DownloadFailed; }));
        EXPECT_EQ(entry(id).downloadState, ResultDownload::Started);
        EXPECT_NE(entry(id).download.error.find("任务编号不能用作文件名"), std::string::npos)
            << entry(id).download.error;
        EXPECT_EQ(entry(id).statusStyle().failed, true);
    }
    ASSERT_TRUE(downloaded("plain123456"));
    // All tasks share "/result", so a single request means that the others were refused before any
    // fetch.
    EXPECT_EQ(results.RequestCount("/result"), 1) << "only the plain id was fetched";

    // The plain id unpacked as before; nothing else changed anywhere.
    const QString made = "a/b/save/[s.max-c-123456]";
    // Each expected path is taken out of the new tree, with its content checked on the way. What
    // remains must equal the tree from before, so a stray file anywhere under root fails the
    // comparison.
    auto after = TestKit::Tree(root.path());
    EXPECT_EQ(after.take(made + "/a.png"), "file:A");
    EXPECT_EQ(after.take(made + "/sub/b.png"), "file:B");
    EXPECT_EQ(after.take(made + "/sub"), "dir");
    EXPECT_EQ(after.take(made), "dir");
    EXPECT_EQ(after, before);

    // Asked for again by hand, the failure is shown.
    page->slotDownloadTask("../x", true);
    ASSERT_TRUE(TestKit::WaitFor([&] { return !sink->Shown(Kind::Error).isEmpty(); }));
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "下载失败");
    EXPECT_EQ(sink->Shown(Kind::Error)[0].text.toStdString(), entry("../x").download.error);
}

TEST_F(CompletedPageTest, ArrearsBlockDownloads)
{
    // One cent below zero is enough to count as arrears. It is set before the sync, since the sync
    // itself would start the automatic download.
    setBalance(-0.01f);
    LocalSettings::instance()->setAutoDownload(true);
    sync({task("ok", 100, 1)});
    EXPECT_EQ(entry("ok").downloadState, ResultDownload::NotDownloaded);
    page->slotDownloadTask("ok");
    pickMenu("跳转到浏览器下载");
    page->showMoreMenu("ok");
    // Two dialogs for three attempts: the automatic download is held back silently, while the slot
    // and the menu entry each explain their refusal.
    const auto errors = sink->Shown(Kind::Error);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0].title, "下载失败");
    EXPECT_EQ(errors[0].text, "账户余额不足，充值后才能恢复下载任务功能。");
    EXPECT_EQ(errors[1].title, "跳转失败");
    // Both were refused before anything was started.
    EXPECT_EQ(results.RequestCount("/result"), 0);
    EXPECT_TRUE(openedLinks.isEmpty());
}

TEST_F(CompletedPageTest, RedownloadDespiteARecordAndOpeningTheResultFolder)
{
    sync({task("ok", 100, 1)});
    page->slotDownloadTask("ok");
    ASSERT_TRUE(downloaded("ok"));
    page->slotDownloadTask("ok"); // refused at once: the task has a record
    EXPECT_EQ(results.RequestCount("/result"), 1) << "立即下载 with a record does nothing";

    pickMenu("打开结果文件夹");
    page->showMoreMenu("ok");
    QString record;
    ASSERT_TRUE(LocalSettings::instance()->taskSavePath("ok", record));
    // A record is the folder followed by its files, parted by '>': from "/x/>a.png>sub/b.png" this
    // takes "/x/".
    const QString folder = record.section('>', 0, 0);
    ASSERT_EQ(openedLinks.size(), 1);
    EXPECT_EQ(openedLinks[0].toLocalFile(), folder);

    // A listed file is gone: the warning offers "重新下载", which re-queues.
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath("a.png")));
    // The answer is laid down beforehand because the warning is answered within openResultDir.
    sink->AnswerQuestion(true);
    page->openResultDir("ok");
    ASSERT_EQ(sink->Shown(Kind::Warning).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Warning)[0].title, "打开文件夹失败");
    EXPECT_EQ(sink->Shown(Kind::Warning)[0].text, "任务结果还没有下载或已做手动清理，请重新下载渲染结果。");
    EXPECT_EQ(sink->Shown(Kind::Warning)[0].button, "重新下载");
    EXPECT_TRUE(TestKit::WaitFor([&] { return results.RequestCount("/result") == 2; }));
    // The file has to come back in the recorded folder, so the new download must not go to a
    // second folder beside it.
    EXPECT_TRUE(TestKit::WaitFor([&] { return QFile::exists(QDir(folder).filePath("a.png")); }));
}

TEST_F(CompletedPageTest, ResultsThatTheDesktopCannotOpenAreNotCalledMissing)
{
    sync({task("ok", 100, 1)});
    page->slotDownloadTask("ok");
    ASSERT_TRUE(downloaded("ok"));
    QString record;
    ASSERT_TRUE(LocalSettings::instance()->taskSavePath("ok", record));
    const QString folder = record.section('>', 0, 0);
    // From here on the desktop refuses to open links, while the files on disk remain complete.
    answerLinks(false);
    page->openResultDir("ok");
    // The two causes share a title but not a kind: missing results give a warning with an offer to
    // download, a desktop that fails gives an error that names the folder.
    EXPECT_TRUE(sink->Shown(Kind::Warning).isEmpty()) << "the results are there: no offer to download again";
    const auto errors = sink->Shown(Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].title, "打开文件夹失败");
    EXPECT_TRUE(errors[0].text.contains(QDir::toNativeSeparators(folder))) << errors[0].text.toStdString();
    EXPECT_EQ(results.RequestCount("/result"), 1);
}

TEST_F(CompletedPageTest, BatchDownloadWithNothingCheckedAsksToCheckTasks)
{
    sync({task("A", 100, 1)});
    click("btnBatchDown");
    const auto hints = sink->Shown(Kind::Info);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0].title, "批量下载");
    EXPECT_EQ(hints[0].text, "请先勾选要下载的任务。");
    // No check mark means no task; it must not be taken to mean all tasks.
    EXPECT_EQ(entry("A").downloadState, ResultDownload::NotDownloaded);
}

TEST_F(CompletedPageTest, AFailedRedownloadIsShown)
{
    TaskEntry failing = task("bad", 100, 1);
    failing.resultPackageUrl = results.Url("/missing").toStdString();
    sync({failing});
    // The second argument marks a download the customer asked for again, which is why its failure
    // opens a dialog. The dialog repeats the error kept in the entry word for word.
    page->slotDownloadTask("bad", true);
    ASSERT_TRUE(TestKit::WaitFor([&] { return !sink->Shown(Kind::Error).isEmpty(); }));
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "下载失败");
    EXPECT_EQ(sink->Shown(Kind::Error)[0].text.toStdString(), entry("bad").download.error);
}

// The stored download folder was deleted: the results go to the fallback
// folder, and the customer is told once where, not at every download.
TEST_F(CompletedPageTest, AGoneDownloadFolderTellsOnceWhereTheResultsGo)
{
    QTemporaryDir root;
    const QString gone = root.filePath("results");
    // The folder has to exist while it is being chosen and vanish only afterwards, so that the
    // stored setting points to nothing.
    ASSERT_TRUE(QDir().mkpath(gone));
    LocalSettings::instance()->setDefaultSavePath(gone);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    sync({task("first", 100, 1), task("second", 100, 2)});
    // Both downloads are asked for before either is waited for, so the single notice expected
    // below has to cover them both.
    page->slotDownloadTask("first");
    page->slotDownloadTask("second");
    ASSERT_TRUE(downloaded("first"));
    ASSERT_TRUE(downloaded("second"));

    const QString fallback = QDir::homePath() + "/Ostrick";
    QString record;
    ASSERT_TRUE(LocalSettings::instance()->taskSavePath("first", record));
    EXPECT_TRUE(record.startsWith(fallback + "/")) << record.toStdString();
    ASSERT_TRUE(TestKit::WaitFor([&] { return !sink->Shown(Kind::Info).isEmpty(); }));
    const auto notices = sink->Shown(Kind::Info);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].title, "下载目录不存在");
    EXPECT_TRUE(notices[0].text.contains(gone)) << notices[0].text.toStdString();
    EXPECT_TRUE(notices[0].text.contains(fallback)) << notices[0].text.toStdString();
    // The fallback is used for these downloads without being stored as the new setting.
    EXPECT_EQ(LocalSettings::instance()->value("default_save_path"), gone) << "the choice stays the customer's";
}

// A download folder that takes no file: the row says why, and nothing is
// fetched for it.
TEST_F(CompletedPageTest, ADownloadFolderThatTakesNoFileFailsTheRowWithItsReason)
{
    QTemporaryDir root;
    const QString save = root.filePath("locked");
    // Declared after root and therefore destroyed before it, while the folder still exists. Some
    // file systems refuse the attribute, and the test is then skipped rather than failed.
    ImmutableFolder locked(save);
    if (!locked.made())
        GTEST_SKIP() << "chattr +i is refused on this file system";
    LocalSettings::instance()->setDefaultSavePath(save);
    sync({task("locked", 100, 1)});
    page->slotDownloadTask("locked");
    ASSERT_TRUE(
        TestKit::WaitFor([&] { return entry("locked").download.state == transmit::DownloadState::DownloadFailed; }));
    // The row's tip holds only the short reason; the path that could not be written is kept in the
    // error text and the label's tool tip.
    EXPECT_EQ(entry("locked").statusStyle().tip, "下载异常：下载目录无法写入");
    EXPECT_NE(entry("locked").download.error.find("无法写入文件夹 " + save.toStdString()), std::string::npos)
        << entry("locked").download.error;
    QLabel* desc = nullptr;
    ASSERT_TRUE(TestKit::WaitFor([&] {
        // The row is looked up anew on each pass, since the list may still be empty or its rows
        // may change while the refresh is pending.
        QListWidget* view = listView(page.get());
        desc = view->count() ? view->itemWidget(view->item(0))->findChild<QLabel*>("labStatusDesc") : nullptr;
        return desc && desc->text() == "下载异常：下载目录无法写入";
    }));
    EXPECT_TRUE(desc->toolTip().contains(save)) << desc->toolTip().toStdString();
    // The folder is tried before the package is requested, so the server sees nothing.
    EXPECT_EQ(results.RequestCount("/result"), 0);

    // Asked for again by hand, the whole cause is shown.
    page->slotDownloadTask("locked", true);
    ASSERT_TRUE(TestKit::WaitFor([&] { return !sink->Shown(Kind::Error).isEmpty(); }));
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "下载失败");
    EXPECT_TRUE(sink->Shown(Kind::Error)[0].text.contains("无法写入文件夹 " + save));
}

TEST_F(CompletedPageTest, BatchDownloadEmailAndDelete)
{
    sync({task("A", 100, 2), task("B", 100, 1), task("C", 100, 3)});
    page->slotCheckedTask("A", true);
    page->slotCheckedTask("B", true);

    TestKit::ModalDriver driver;
    // Registered before the click: the dialog is modal, so the click returns only once something
    // has filled it in and closed it.
    driver.OnShown("EmailSendDialog", [](QWidget* window) {
        window->findChild<QLineEdit*>("lineEdit")->setText("me@example.com");
        window->findChild<QToolButton*>("btnSend")->click();
    });
    click("btnSendEmail");
    ASSERT_TRUE(callsReach("SendResultURLToMail", 1));
    const auto mail = firstRequest<pb::SendResultURLToMailRequest>("SendResultURLToMail");
    EXPECT_EQ(std::vector<std::string>(mail.tasklist().begin(), mail.tasklist().end()),
              (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(entry("A").checked) << "the check marks are cleared";

    // The e-mail cleared all marks, so C and B are marked afresh. A stays unmarked and must not
    // turn up among the deleted tasks.
    page->slotCheckedTask("C", true);
    page->slotCheckedTask("B", true);
    sink->Clear();
    // Push supplies a single refusal for the next call; the second try below gets the fake's usual
    // answer.
    fake->Push("DeleteTask", refusal<pb::DeleteTaskResponse>("任务正在下载"));
    sink->AnswerQuestion(true);
    click("btnClearAll");
    ASSERT_TRUE(TestKit::WaitFor([&] { return !sink->Shown(Kind::Error).isEmpty(); }));
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "删除失败！");
    EXPECT_EQ(sink->Shown(Kind::Error)[0].text, "任务正在下载");
    const auto question = sink->Shown(Kind::Question);
    ASSERT_EQ(question.size(), 1);
    EXPECT_EQ(question[0].title, "确定要删除选中的任务吗?");
    EXPECT_TRUE(
        question[0].text.contains("任务删除后无法恢复，但仍然可以在网页端查看历史任务, 您确定要删除选中的任务吗？"));
    // After a refusal the marks stay, so the customer can try again without choosing the tasks
    // anew.
    EXPECT_TRUE(entry("C").checked);

    // Emptying the sink keeps the first round's dialogs out of the next checks, and the second
    // question needs an answer of its own.
    sink->Clear();
    sink->AnswerQuestion(true);
    click("btnClearAll");
    ASSERT_TRUE(TestKit::WaitFor([&] { return !sink->Shown(Kind::Info).isEmpty(); }));
    EXPECT_EQ(sink->Shown(Kind::Info).last().title, "删除完成");
    EXPECT_EQ(sink->Shown(Kind::Info).last().text, "以下任务已删除\nC\nB");
    // The refused request was recorded as well, so the last call is the one that succeeded.
    const auto deleted = fake->Calls("DeleteTask").back().As<pb::DeleteTaskRequest>();
    EXPECT_EQ(std::vector<std::string>(deleted.tasklist().begin(), deleted.tasklist().end()),
              (std::vector<std::string>{"C", "B"}));
    EXPECT_TRUE(TestKit::WaitFor([&] { return !entry("C").checked; }));

    // Only A is marked now. B staying untouched shows that the deletion removed its mark too.
    page->slotCheckedTask("A", true);
    click("btnBatchDown");
    EXPECT_TRUE(downloaded("A"));
    EXPECT_EQ(entry("B").downloadState, ResultDownload::NotDownloaded);
}

TEST_F(CompletedPageTest, OneTaskMenu)
{
    module();
    sync({task("A", 100, 1)});
    pickMenu("复制订单号");
    page->showMoreMenu("A");
    EXPECT_EQ(QApplication::clipboard()->text(), "A");

    pickMenu("删除任务");
    fake->Push("DeleteTask", refusal<pb::DeleteTaskResponse>("不能删除"));
    // The first question is answered with no. The refusal pushed above must still be unused
    // afterwards, and the call count of 1 further down confirms that nothing was sent.
    sink->AnswerQuestion(false);
    page->showMoreMenu("A");
    EXPECT_EQ(sink->Shown(Kind::Question)[0].title, "确定要删除任务吗?");
    EXPECT_TRUE(sink->Shown(Kind::Question)[0].text.contains(
        "任务删除后在Ostrick客户端上将不可见，但仍然可以网页端查看任务。"));
    sink->AnswerQuestion(true);
    page->showMoreMenu("A");
    ASSERT_TRUE(TestKit::WaitFor([&] { return !sink->Shown(Kind::Error).isEmpty(); }));
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "删除失败");
    EXPECT_EQ(sink->Shown(Kind::Error)[0].text, "不能删除");
    EXPECT_EQ(page->entrySnapshot().size(), 1u) << "a refusal changes nothing else";
    EXPECT_EQ(fake->CallCount("DeleteTask"), 1u);

    // The page still offers the menu for A after this deletion succeeds, and the steps below
    // depend on it.
    sink->AnswerQuestion(true);
    page->showMoreMenu("A");
    ASSERT_TRUE(TestKit::WaitFor([&] { return !sink->Shown(Kind::Info).isEmpty(); }));
    EXPECT_EQ(sink->Shown(Kind::Info)[0].title, "删除成功");
    EXPECT_EQ(sink->Shown(Kind::Info)[0].text, "任务已被删除\nA");

    // Cleared because the next check counts errors, and the refused deletion left one.
    sink->Clear();
    fake->Set("FindTaskCloneParam", refusal<pb::FindTaskCloneParamResponse>("任务不能克隆"));
    pickMenu("克隆任务");
    page->showMoreMenu("A");
    ASSERT_EQ(sink->Shown(Kind::Error).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "获取克隆任务信息失败");
    EXPECT_EQ(firstRequest<pb::FindTaskCloneParamRequest>("FindTaskCloneParam").taskid(), "A");

    TestKit::ModalDriver driver;
    driver.OnShown("EmailSendDialog", [](QWidget* window) {
        window->findChild<QLineEdit*>("lineEdit")->setText("one@example.com");
        window->findChild<QToolButton*>("btnSend")->click();
    });
    pickMenu("发送结果至邮箱");
    page->showMoreMenu("A");
    ASSERT_TRUE(callsReach("SendResultURLToMail", 1));
    // The menu acts on its own task alone, whatever is checked on the page.
    EXPECT_EQ(firstRequest<pb::SendResultURLToMailRequest>("SendResultURLToMail").tasklist_size(), 1);

    pickMenu("下载源文件");
    page->showMoreMenu("A");
    ASSERT_EQ(openedLinks.size(), 1);
    EXPECT_TRUE(openedLinks[0].toString().contains("task_id=A"));

    pickMenu("跳转到浏览器下载");
    page->showMoreMenu("A");
    ASSERT_EQ(openedLinks.size(), 2);
    EXPECT_EQ(openedLinks[1].toString(), results.Url("/result"));
    TaskEntry local = task("L", 100, 2);
    // An address that is not on the web. This sync replaces the page's tasks with L only.
    local.resultPackageUrl = "file:///usr/bin/xterm";
    sync({local});
    sink->Clear();
    pickMenu("跳转到浏览器下载");
    page->showMoreMenu("L");
    EXPECT_EQ(openedLinks.size(), 2) << "only web addresses reach the desktop";
    ASSERT_EQ(sink->Shown(Kind::Error).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "网页跳转失败");
}

TEST_F(CompletedPageTest, ALateRecordAndAHiddenPage)
{
    sync({task("A", 100, 1)});
    // Progress for a task the page no longer holds, as a transfer can deliver when it ends late.
    // It must be dropped rather than create an entry.
    transmit::DownloadProgress late;
    late.taskId = "gone";
    late.state = transmit::DownloadState::Downloading;
    page->onDownloadProgress(late);
    EXPECT_EQ(page->entrySnapshot().count("gone"), 0u);
    EXPECT_EQ(entry("A").downloadState, ResultDownload::NotDownloaded);

    page->hide();
    // A hidden page takes in the new tasks but leaves its list alone; showing it brings the list
    // up to date, with the newer B on top.
    sync({task("A", 100, 1), task("B", 100, 2)});
    EXPECT_EQ(listed(), QStringList{"A"}) << "no refresh while hidden";
    EXPECT_EQ(page->entrySnapshot().size(), 2u);
    page->show();
    EXPECT_EQ(listed(), (QStringList{"B", "A"}));
}

TEST_F(CompletedPageTest, TableCellsAndClicks)
{
    TaskEntry tipped = task("tip", 100, 5, "s.max", "Cam");
    tipped.tips = QStringList{"内存过高", "贴图缺失"};
    // Without a start time the table shows the creation time. That one is in seconds, while the
    // end time is in milliseconds and lies 100 seconds later. The large creation time also keeps
    // this task in row 0.
    tipped.startAt = 0;
    tipped.createAt = 1700000000;
    tipped.completedAt = 1700000100000LL;
    tipped.consumeActual = 3.456f;
    TaskEntry conversion = task("conv", 100, 4, "m.max", "2020");
    conversion.renderType = 1001;
    sync({tipped, conversion, task("t92", 92, 3), task("wait", 100, 2), task("fail", 100, 1), task("run", 100, 0)});
    // Download states by hand: waiting, failed, running and downloaded.
    using enum transmit::DownloadState;
    // Progress is handed to the page directly, so every state stands still and no transfer runs.
    // "tip" and "t92" get no record, which covers the cells of results never downloaded.
    const std::pair<const char*, transmit::DownloadState> records[] = {
        {"wait", NotStarted}, {"fail", DownloadFailed}, {"run", Downloading}, {"conv", Unpacked}};
    for (const auto& [id, state] : records) {
        transmit::DownloadProgress record;
        record.taskId = id;
        record.state = state;
        record.progress = 37;
        page->onDownloadProgress(record);
    }
    click("btnShowTable");
    ASSERT_EQ(tabled(), (QStringList{"tip", "conv", "t92", "wait", "fail", "run"}));
    EXPECT_EQ(table()->itemAt(0, 2).tip, "内存过高\n\n贴图缺失");
    EXPECT_TRUE(table()->itemAt(0, 2).hasTip);
    EXPECT_FALSE(table()->itemAt(1, 2).hasTip);
    EXPECT_EQ(table()->itemAt(0, 3).text, QDateTime::fromSecsSinceEpoch(1700000000).toString("MM-dd hh:mm:ss"));
    EXPECT_EQ(table()->itemAt(0, 4).text, QDateTime::fromMSecsSinceEpoch(1700000100000LL).toString("MM-dd hh:mm:ss"));
    EXPECT_EQ(table()->itemAt(0, 7).text, "3.46");
    EXPECT_EQ(table()->itemAt(1, 1).text, "模型转换至2020");
    EXPECT_EQ(table()->itemAt(2, 5).text, "未下载");
    // Without a download, status 100 offers a button and status 92 leaves the cell empty. Waiting
    // shows the animation, running the progress, and a failed or finished transfer a button again.
    const std::pair<int, TableWidget::ItemKind> column6[] = {{0, TableWidget::Button}, {1, TableWidget::Button},
                                                             {2, TableWidget::Empty},  {3, TableWidget::Loading},
                                                             {4, TableWidget::Button}, {5, TableWidget::Progress}};
    for (const auto& [row, kind] : column6)
        EXPECT_EQ(table()->itemAt(row, 6).kind, kind) << row;
    EXPECT_EQ(table()->itemAt(0, 6).text, "立即下载");
    EXPECT_EQ(table()->itemAt(1, 6).text, "打开文件夹");
    EXPECT_EQ(table()->itemAt(4, 6).text, "重新下载");
    EXPECT_EQ(table()->itemAt(5, 6).progress, 37);
    EXPECT_EQ(table()->itemAt(0, 9).text, "详情");
    EXPECT_EQ(table()->itemAt(0, 11).icon, theme::moreIcon());
    EXPECT_TRUE(page->findChild<QTableView*>()->isColumnHidden(8));

    emit table()->sglMouseClicked(0, 0);
    EXPECT_TRUE(entry("tip").checked);
    emit table()->sglMouseClicked(0, 2);
    ASSERT_EQ(sink->Shown(Kind::Warning).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Warning)[0].title, "任务预警");
    emit table()->sglMouseClicked(1, 2);
    EXPECT_EQ(sink->Shown(Kind::Warning).size(), 1) << "no tip, no warning";
    // Rows 3 and 5 hold an animation and a progress bar, not buttons, so these clicks ask for
    // nothing. The one request waited for below comes from the failed task in row 4.
    emit table()->sglMouseClicked(3, 6);
    emit table()->sglMouseClicked(5, 6);
    emit table()->sglMouseClicked(4, 6);
    EXPECT_TRUE(TestKit::WaitFor([&] { return results.RequestCount("/result") == 1; })) << "重新下载";
    emit table()->sglMouseClicked(0, 10);
    EXPECT_EQ(QApplication::clipboard()->text(), "tip");
    pickMenu("复制订单号");
    emit table()->sglMouseClicked(1, 11);
    EXPECT_EQ(QApplication::clipboard()->text(), "conv");
    // Comes last because it leaves the table for the detail view.
    emit table()->sglMouseClicked(1, 9);
    EXPECT_NE(qobject_cast<TaskDetailWidget*>(current()), nullptr);
}

TEST_F(CompletedPageTest, ANewUserSeesTheCompletedTasks)
{
    // The main page brings a completed page of its own, so the fixture's is not needed; TearDown
    // copes with its absence.
    page.reset();
    // Status 100 and 92 belong on the completed page, 50 does not, hence two entries out of three
    // tasks.
    signIn(syncReply(60, "newbie", {{"done-1", 100}, {"done-2", 92}, {"busy", 50}}));
    auto* completed = mainPage()->findChild<CompletedWidget*>();
    ASSERT_NE(completed, nullptr);
    // The page has to be brought to the front, since a hidden one does not refresh its list.
    mainPage()->findChild<QRadioButton*>("btn_main_menu_completed")->click();
    ASSERT_TRUE(TestKit::WaitFor([&] { return completed->entrySnapshot().size() == 2; }));
    QListWidget* view = listView(completed);
    // Exactly two rows show: the second item is visible, and the third exists as a spare row but
    // is hidden.
    ASSERT_TRUE(TestKit::WaitFor([&] { return !view->item(1)->isHidden() && view->item(2)->isHidden(); }));
}

TEST_F(CompletedPageTest, ScreenshotsOfListTableDetailAndEmpty)
{
    // One list of pictures per view, in the order empty, list, table and detail, with one picture
    // per skin in each.
    QList<QImage> views[4];
    for (int skin : {0, 1}) {
        theme::setSkin(skin);
        // Also clears the tasks of the former round, so that the second skin starts from the empty
        // page again.
        sync({});
        views[0] << saveSkinnedScreenshot(page.get(), QStringLiteral("completed_widget_empty_%1").arg(skin),
                                          "completed_widget", skin);
        TaskEntry one = task("8f1c", 100, 1700000000, "villa.max", "Cam01");
        one.consumeActual = 12.5f;
        sync({one, task("8f1d", 92, 1700000100, "loft.max", "Cam02"), task("8f1e", 100, 1700000200, "shop.max")});
        // The former round left the mode at table, so the list has to be chosen again before its
        // picture is taken.
        theme::setTaskShowMode(0);
        emit page->sglRefresh();
        views[1] << saveScreenshot(page.get(), QStringLiteral("completed_widget_list_%1").arg(skin));
        click("btnShowTable");
        views[2] << saveScreenshot(page.get(), QStringLiteral("completed_widget_table_%1").arg(skin));
        page->showDetail("8f1c");
        views[3] << saveScreenshot(page.get(), QStringLiteral("completed_widget_detail_%1").arg(skin));
        // Leaves the detail view, or the next round would not get to the empty page.
        click("btnBack");
    }
    // Within one view the pictures differ only by skin, so two equal ones mean that a skin has no
    // effect there.
    for (const auto& shots : views)
        TestKit::ExpectAllDiffer(shots, "completed page");
    // Each view shows something of its own: the empty page, the list, the
    // table and the detail are four different pictures.
    TestKit::ExpectAllDiffer({views[0][0], views[1][0], views[2][0], views[3][0]}, "completed views");
    // The skin is global and would otherwise carry over into later tests.
    theme::setSkin(theme::kDefaultSkin);
}

// The search fields of 已完成 and 渲染中 look the same: the magnifier is drawn
// into the round end at one size on both pages, in every skin.
TEST(CompletedSearchIconTest, DrawnAsOnTheUnderwayPage)
{
    for (int skin = 0; skin < 3; ++skin) {
        QImage pictures[2];
        const char* pages[] = {"completed_widget", "underway_widget"};
        for (int i = 0; i < 2; ++i) {
            QWidget holder;
            // The style sheet sits on a parent and finds the label by its object name, as on the
            // real page. Both labels have the same fixed size, so the pictures can be compared
            // pixel by pixel.
            holder.setStyleSheet(SkinTest::sheet(pages[i], skin));
            QLabel icon(&holder);
            icon.setObjectName("labSearchIcon");
            icon.setFixedSize(36, 36);
            pictures[i] = icon.grab().toImage();
        }
        EXPECT_EQ(pictures[0], pictures[1]) << "skin " << skin;
    }
}

} // namespace
} // namespace OstrickTest
