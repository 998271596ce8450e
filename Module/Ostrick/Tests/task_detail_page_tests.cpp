// The task detail page: the card's texts and lines, the submitting note,
// the list and its signals, the copy button and the billing-rule and
// save-path actions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <Utils/Settings.h>

#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "Common/session_settings.h"
#include "Support/TextFit.h"
#include "Support/Wait.h"
#include "TaskView/task_detail_widget.h"
#include "skin_test_kit.h"
#include "task_view_test_kit.h"

namespace OstrickTest {
namespace {

using Kind = MessageBoxSink::Kind;

// Fills a shown TaskDetailWidget and reads the result from its child widgets by object name. Tasks
// go in by two ways: setTasks takes a whole list plus the id whose details the card shows, and
// setDetail fills the card with one task directly. The page stays the same object within a test,
// so a second call also checks that nothing of the first is left over. What leaves the page is
// caught outside it: opened addresses in openedLinks, message boxes in sink, row actions by signal
// spies and the copied order number on the clipboard.
class TaskDetailPageTest : public TaskViewTest {
protected:
    void SetUp() override
    {
        TaskViewTest::SetUp();
        page = std::make_unique<TaskDetailWidget>();
        page->resize(1027, 700);
        page->show();
    }
    // The card's label (the rows have labels of the same names).
    QLabel* cardLabel(const char* name) { return page->findChild<QWidget*>("wgtTaskDetail")->findChild<QLabel*>(name); }
    QString text(const char* name) { return cardLabel(name)->text(); }
    // Asks whether the widget would be visible within the page, so a hidden parent inside the page
    // counts, but not the state of the page itself.
    bool shown(const char* name) { return page->findChild<QWidget*>(name)->isVisibleTo(page.get()); }
    QToolButton* button(const char* name) { return page->findChild<QToolButton*>(name); }
    QList<TaskDetailTaskWidget*> rows() { return page->taskList()->rows(); }
    // The row whose task is on the card is marked by a left margin of 6 in its background layout;
    // this is the only trace of the mark the tests read.
    bool striped(int i)
    {
        return rows().at(i)->findChild<QWidget*>("wgtBack")->layout()->contentsMargins().left() == 6;
    }

    // Leaves the download fields at their defaults, as the card tests depend on the task alone.
    static CompletedTaskEntry completed(const TaskEntry& task)
    {
        CompletedTaskEntry entry;
        entry.task = task;
        return entry;
    }
    // Id v1, status 50 and render type 0: a running V-Ray task, for which the card shows the
    // current memory use as well as the maximum.
    static TaskEntry vray() { return detailedTask("v1", 50, 0); }

    std::unique_ptr<TaskDetailWidget> page;
};

TEST_F(TaskDetailPageTest, CardTextsOfAVRayTask)
{
    EXPECT_FALSE(shown("widget_6"));
    // Placeholder of a page that never had a task; once a task is set, an empty path reads
    // differently.
    EXPECT_EQ(text("labSavePath"), QString(77, '-'));
    // The checked task is second in the list, so a card that simply took the first entry would
    // fail.
    page->setTasks(std::vector<CompletedTaskEntry>{completed(task("a")), completed(vray())}, "v1");
    // The last three values belong to the Corona line, which is hidden for this task but filled
    // all the same, with zeros. The render time is 3725 seconds: 3600 + 2 * 60 + 5.
    const std::pair<const char*, const char*> expected[] = {{"labCgFileName", "scene_v1.max"},
                                                            {"labOrder", "v1"},
                                                            {"labCpuCoreNumber", "32核 128G"},
                                                            {"labRenderTime", "01时02分05秒"},
                                                            {"labCharging", "12.50"},
                                                            {"labCost", "10.00"},
                                                            {"labRealCost", "8.00"},
                                                            {"labVipChargeDesc", "9折"},
                                                            {"labTicketInfo", "新用户券"},
                                                            {"labTicketOffset", "2.50"},
                                                            {"labSavePath", "D:/results/v1"},
                                                            {"labMemoryPercent", "最大75%，当前40%"},
                                                            {"labRenderType", "Max-Vray"},
                                                            {"labFileSize", "1024.00MB"},
                                                            {"labOutputPictureSize", "1920 × 1080"},
                                                            {"labColorChannel", "渲染"},
                                                            {"labAO", "不渲染"},
                                                            {"labVrmapSize", "4:1"},
                                                            {"labCrPassLimit", "0"},
                                                            {"labCrNoise", "0%"},
                                                            {"labCrTimeLimit", "0.00小时"}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(text(name), QString::fromUtf8(value)) << name;
    EXPECT_TRUE(shown("wgtVr"));
    EXPECT_FALSE(shown("wgtCr"));
    EXPECT_TRUE(shown("wgtCpuCoreNumber"));
    EXPECT_TRUE(shown("wgtOutputPictureSize"));
    EXPECT_FALSE(shown("widget_6"));
    EXPECT_FALSE(striped(0));
    EXPECT_TRUE(striped(1));
}

TEST_F(TaskDetailPageTest, SizesMemoryAndRenderTypes)
{
    struct Case {
        int64_t bytes;
        const char* size;
        int cur;
        int max;
        int status;
        const char* memory;
        int renderType;
        const char* type;
    };
    // The size changes to GB only above 1 GB: 1073741824 bytes still read 1024.00MB, while
    // 1610612736 / 1024 / 1024 / 1024 gives 1.50GB. The current memory use is left out when the
    // task is completed (100) or when it is 0, and with both values 0 a "-" is shown. Render types
    // 7, 10, 11 and 20 have no name and show a dash.
    const Case cases[] = {
        {1610612736, "1.50GB", 0, 0, 50, "-", 1, "Max-Corona"},
        {0, "0.00MB", 40, 75, 100, "最大75%", 1001, "模型转换"},
        {536870912, "512.00MB", 40, 75, 90, "最大75%，当前40%", 0, "Max-Vray"},
        {1073741824, "1024.00MB", 0, 5, 92, "最大5%", 20, "—"},
        {0, "0.00MB", 0, 0, 50, "-", 10, "—"},
        {0, "0.00MB", 0, 0, 50, "-", 11, "—"},
        {0, "0.00MB", 0, 0, 50, "-", 7, "—"},
    };
    for (const Case& c : cases) {
        TaskEntry t = task("x", c.status, c.renderType);
        t.sourceFileSize = c.bytes;
        t.curMemoryPercent = c.cur;
        t.maxMemoryPercent = c.max;
        t.useSeconds = 360000;
        // One page serves all cases, so each call must overwrite every text checked here.
        page->setDetail(t, false);
        EXPECT_EQ(text("labFileSize"), QString::fromUtf8(c.size));
        EXPECT_EQ(text("labMemoryPercent"), QString::fromUtf8(c.memory));
        EXPECT_EQ(text("labRenderType"), QString::fromUtf8(c.type));
        EXPECT_EQ(text("labRenderTime"), "100时00分00秒");
    }
}

TEST_F(TaskDetailPageTest, LinesFollowTheRenderType)
{
    TaskEntry corona = task("c", 100, 1);
    // The mutable accessor creates the Corona message on first use; a task without it reads as
    // zeros.
    corona.renderParams.mutable_maxcoronarenderparams()->set_passlimit(300);
    corona.renderParams.mutable_maxcoronarenderparams()->set_noiselevel(2.5f);
    corona.renderParams.mutable_maxcoronarenderparams()->set_timelimit(1.5f);
    page->setDetail(corona, false);
    EXPECT_FALSE(shown("wgtVr"));
    EXPECT_TRUE(shown("wgtCr"));
    EXPECT_EQ(text("labCrPassLimit"), "300");
    // The noise level drops needless decimals, 2.5 here and a plain 0 for the V-Ray task, while
    // the time limit keeps two.
    EXPECT_EQ(text("labCrNoise"), "2.5%");
    EXPECT_EQ(text("labCrTimeLimit"), "1.50小时");
    // The task has no V-Ray parameters, so the hidden V-Ray line falls back to 0 for the first
    // number of the ratio.
    EXPECT_EQ(text("labVrmapSize"), "0:1");

    // A model conversion has neither renderer settings, cores nor picture size to show; type 10 is
    // treated alike.
    page->setDetail(task("m", 100, 1001), false);
    for (const char* line : {"wgtVr", "wgtCr", "wgtCpuCoreNumber", "wgtOutputPictureSize"})
        EXPECT_FALSE(shown(line)) << line;
    page->setDetail(task("o", 100, 10), false);
    for (const char* line : {"wgtVr", "wgtCr", "wgtCpuCoreNumber", "wgtOutputPictureSize"})
        EXPECT_FALSE(shown(line)) << line;
    // Going back to a V-Ray task must bring back the lines that the two calls before have hidden.
    page->setDetail(task("v", 100, 0), false);
    EXPECT_TRUE(shown("wgtVr"));
    EXPECT_FALSE(shown("wgtCr"));
    EXPECT_TRUE(shown("wgtCpuCoreNumber"));
    EXPECT_TRUE(shown("wgtOutputPictureSize"));
}

TEST_F(TaskDetailPageTest, SubmittingNoteAndBack)
{
    UnderwayTaskEntry local;
    // Kind 0 takes its row status from the upload record and kind 1 from the cloud task, which is
    // why the rows below read as uploading and rendering.
    local.kind = 0;
    local.upload.state = transmit::UploadState::Uploading;
    local.upload.speed = "1MB/s";
    local.task.taskId = "local1";
    local.task.sceneName = "new.max";
    UnderwayTaskEntry remote;
    remote.kind = 1;
    remote.task = vray();
    // The checked id belongs to the upload, which has no details yet: the content is hidden and
    // the title label carries the note, centred.
    page->setTasks(std::vector<UnderwayTaskEntry>{local, remote}, "local1");
    EXPECT_FALSE(shown("wgtContentContent"));
    QLabel* title = cardLabel("labCgFileName");
    EXPECT_EQ(title->text(), "任务还在提交中...");
    EXPECT_EQ(title->alignment(), Qt::AlignCenter);
    EXPECT_EQ(rows().at(0)->findChild<QLabel*>("labStatus")->text(), "上传中");
    EXPECT_EQ(rows().at(1)->findChild<QLabel*>("labStatus")->text(), "渲染中");
    EXPECT_TRUE(striped(0));

    // The same list with the other id must undo the note completely: content, title text,
    // alignment and the marked row.
    page->setTasks(std::vector<UnderwayTaskEntry>{local, remote}, "v1");
    EXPECT_TRUE(shown("wgtContentContent"));
    EXPECT_EQ(title->text(), "scene_v1.max");
    EXPECT_EQ(title->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_FALSE(striped(0));
    EXPECT_TRUE(striped(1));
}

// A scene name wider than the card's title line is cut with "…" and read in
// full from the tool tip; the page keeps its width.
TEST_F(TaskDetailPageTest, ALongSceneNameIsCutInTheTitleWithTheWholeNameAsToolTip)
{
    TaskEntry longTask = vray();
    // 120 characters and a suffix, far more than the title line can hold.
    longTask.sceneName = QStringLiteral("客厅").repeated(60).append(QStringLiteral("_final_v12.max")).toStdString();
    page->setTasks(std::vector<CompletedTaskEntry>{completed(longTask)}, "v1");
    // Where the name is cut depends on the final width of the label, so the layouts have to settle
    // before the text is read.
    TestKit::SettleLayouts(page.get());
    QLabel* title = cardLabel("labCgFileName");
    const QString whole = QString::fromStdString(longTask.sceneName);
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
    EXPECT_EQ(title->toolTip(), whole);
    QWidget* card = page->findChild<QWidget*>("wgtContent");
    // The right end of the title, in card coordinates, must not pass the edge of the card.
    EXPECT_LE(title->mapTo(card, QPoint(title->width(), 0)).x(), card->width());
    // 1027 is the width given in SetUp. A label that asked for room for the whole name would push
    // the minimum above it and widen the page.
    EXPECT_LE(page->minimumSizeHint().width(), 1027);
    TestKit::ExpectTextsFit(page.get(), "task detail with a long scene name");

    page->setTasks(std::vector<CompletedTaskEntry>{completed(vray())}, "v1");
    EXPECT_EQ(title->text(), "scene_v1.max");
    // The tool tip of the long name must not outlive it.
    EXPECT_TRUE(title->toolTip().isEmpty());
}

// Each column of the card reads as a table: its values start at one edge,
// whatever its captions' widths, and nothing lies between the columns.
TEST_F(TaskDetailPageTest, ValuesOfAColumnStartAtOneEdgeWithNoGripBetweenTheColumns)
{
    page->setDetail(vray(), false);
    TestKit::SettleLayouts(page.get());
    // One list for each column of the card, with the value labels from top to bottom.
    const std::vector<std::vector<const char*>> columns = {
        {"labOrder", "labCpuCoreNumber", "labRenderTime", "labCharging", "labCost", "labVipChargeDesc", "labTicketInfo",
         "labTicketOffset", "labSavePath", "labMemoryPercent"},
        {"labRenderType", "labFileSize", "labOutputPictureSize", "labColorChannel", "labAO", "labVrmapSize"}};
    for (const auto& column : columns) {
        // The first label sets the edge for its column. Positions are mapped to the page, so that
        // labels with different parents can be compared.
        const int edge = cardLabel(column[0])->mapTo(page.get(), QPoint()).x();
        for (const char* name : column)
            EXPECT_EQ(cardLabel(name)->mapTo(page.get(), QPoint()).x(), edge) << name;
    }
    // Where the columns meet, the card shows its own ground only.
    auto* splitter = page->findChild<QSplitter*>("splitter");
    QWidget* card = page->findChild<QWidget*>("wgtContent");
    const QImage picture = card->grab().toImage();
    // Handle 1 is the one between the two columns; handle 0 of a QSplitter lies before the first
    // widget and is never shown.
    const QRect handle(splitter->handle(1)->mapTo(card, QPoint()), splitter->handle(1)->size());
    // One pixel left of the handle serves as the reference colour, so the test does not depend on
    // a particular skin colour.
    const QRgb ground = picture.pixel(handle.left() - 1, handle.center().y());
    int marks = 0;
    for (int y = handle.top(); y <= handle.bottom(); ++y)
        for (int x = handle.left(); x <= handle.right(); ++x)
            marks += picture.pixel(x, y) != ground;
    EXPECT_EQ(marks, 0) << "a grip in the middle of the card";
    // A disabled handle cannot be dragged, so the columns keep their widths.
    EXPECT_FALSE(splitter->handle(1)->isEnabled());
}

// A line the reply leaves empty shows "—"; a long save path wraps beside its
// button and is opened whole.
TEST_F(TaskDetailPageTest, EmptyTextsShowADashAndALongSavePathWrapsBesideItsButton)
{
    // These fields are empty in a plain task; the detailed task of the fixture fills all four.
    TaskEntry empty = task("e", 100, 0);
    page->setDetail(empty, false);
    for (const char* name : {"labCpuCoreNumber", "labVipChargeDesc", "labTicketInfo", "labSavePath"})
        EXPECT_EQ(text(name), QStringLiteral("—")) << name;

    page->setDetail(vray(), false);
    TestKit::SettleLayouts(page.get());
    // Less than two line spacings means one line. This is the baseline for the long path below.
    EXPECT_LT(cardLabel("labSavePath")->height(), 2 * cardLabel("labSavePath")->fontMetrics().lineSpacing())
        << "a short path on one line";

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder =
        root.filePath("results_of_the_render_task_with_a_rather_long_folder_name_0123456789/camera_01");
    // The folder has to exist, because the button refuses a path that is not a folder on disk.
    ASSERT_TRUE(QDir().mkpath(folder));
    TaskEntry withPath = vray();
    withPath.resultSavePath = folder.toStdString();
    page->setDetail(withPath, false);
    TestKit::SettleLayouts(page.get());
    QLabel* path = cardLabel("labSavePath");
    QToolButton* open = button("btnOpenSavePath");
    // The button begins at or after the right edge of the path, however many lines the path takes.
    EXPECT_GE(open->mapTo(page.get(), QPoint()).x(), path->mapTo(page.get(), QPoint(path->width(), 0)).x());
    TestKit::ExpectTextsFit(page.get(), "task detail with a long save path");
    open->click();
    ASSERT_EQ(openedLinks.size(), 1);
    // The opened address is the full path of the task, not the wrapped text of the label.
    EXPECT_EQ(openedLinks[0], QUrl::fromLocalFile(folder));
}

TEST_F(TaskDetailPageTest, AnUnknownCheckedIdKeepsTheCard)
{
    page->setTasks(std::vector<CompletedTaskEntry>{completed(vray())}, "v1");
    // Ids are compared with regard to case, so "V1" does not find "v1", and the new list does not
    // hold that task anyway. The card keeps the old task and no row is marked.
    page->setTasks(std::vector<CompletedTaskEntry>{completed(task("a")), completed(task("b"))}, "V1");
    EXPECT_EQ(text("labOrder"), "v1");
    EXPECT_FALSE(striped(0));
    EXPECT_FALSE(striped(1));
    // An empty list keeps the card as well; only the list itself goes down to 0 pages.
    page->setTasks(std::vector<CompletedTaskEntry>{}, "v1");
    EXPECT_EQ(text("labOrder"), "v1");
    EXPECT_EQ(page->taskList()->totalPages(), 0);
}

TEST_F(TaskDetailPageTest, RowSignalsReachThePage)
{
    page->setTasks(std::vector<CompletedTaskEntry>{completed(task("a")), completed(task("b"))}, "a");
    // The spies start after setTasks, so a signal sent while the list is filled would not be
    // counted.
    QSignalSpy changed(page.get(), &TaskDetailWidget::sglChangeCheckedTask);
    QSignalSpy more(page.get(), &TaskDetailWidget::sglMoreOperator);
    // A press is enough, without a release, and the right button counts like the left. Row 0
    // reports too, although its task was given as the checked one.
    QTest::mousePress(rows().at(1), Qt::RightButton, {}, QPoint(20, 20));
    QTest::mousePress(rows().at(0), Qt::LeftButton, {}, QPoint(20, 20));
    // The button of a row sends only its own signal: the count of changes stays at 2.
    rows().at(1)->findChild<QToolButton*>("btnMore")->click();
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toString(), "b");
    EXPECT_EQ(changed[1][0].toString(), "a");
    ASSERT_EQ(more.count(), 1);
    EXPECT_EQ(more[0][0].toString(), "b");
}

TEST_F(TaskDetailPageTest, CopyButtonRestoredOnce)
{
    page->setTasks(std::vector<CompletedTaskEntry>{completed(vray())}, "v1");
    QToolButton* copy = button("btnCopyOrder");
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "v1");
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_EQ(copy->text(), "已复制");
    // The button is disabled by now, and a click on a disabled button does nothing. A second click
    // that got through could start another restore.
    copy->click();
    EXPECT_EQ(copy->text(), "已复制");
    // A marker timer of the same pause, started after the second click: a
    // restore that click scheduled would be due before it.
    bool markerFired = false;
    // Ties the timer to this scope: if an assertion below leaves the test early, the timer goes
    // with the object and cannot write to the dead flag.
    QObject markerScope;
    QTimer::singleShot(int(OstrickTiming::Get().copiedButtonPause.count()), &markerScope,
                       [&markerFired] { markerFired = true; });
    // 30 seconds is only an upper limit; the wait ends as soon as the button is enabled.
    ASSERT_TRUE(TestKit::WaitFor([&] { return copy->isEnabled(); }, std::chrono::seconds(30)));
    EXPECT_EQ(copy->text(), "点击复制");
    ASSERT_TRUE(TestKit::WaitFor([&] { return markerFired; }, std::chrono::seconds(30)));
    // The pause counted from the second click is over as well, and the button is still in its
    // restored state.
    EXPECT_EQ(copy->text(), "点击复制");
    EXPECT_TRUE(copy->isEnabled());
}

TEST_F(TaskDetailPageTest, BillingRulesOpenThePricePageOfTheSite)
{
    // The configured site ends with a slash and the price path is joined to it without doubling
    // it.
    Settings::Instance()->Set(sessionSettings::kGroup, sessionSettings::kWebSite, "https://web.example.test/");
    button("btnShowCostRule")->click();
    ASSERT_EQ(openedLinks.size(), 1);
    EXPECT_EQ(openedLinks[0], QUrl("https://web.example.test/index/index/price"));
    EXPECT_TRUE(sink->Shown().isEmpty());

    // From here on the opener reports failure, which the page must turn into an error box.
    sysutil::setUrlOpener([](const QUrl&) { return false; });
    button("btnShowCostRule")->click();
    ASSERT_EQ(sink->Shown(Kind::Error).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "网页跳转失败");
}

TEST_F(TaskDetailPageTest, OnlyAnExistingFolderIsOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An existing file that is not a folder. It must be refused, since opening it would run the
    // program instead of showing a directory.
    const QString file = dir.filePath("result.exe");
    QFile(file).open(QIODevice::WriteOnly);
    TaskEntry t = vray();

    // The accepted case comes first: one opened folder and no message box.
    t.resultSavePath = dir.path().toStdString();
    page->setDetail(t, false);
    button("btnOpenSavePath")->click();
    ASSERT_EQ(openedLinks.size(), 1);
    EXPECT_EQ(openedLinks[0], QUrl::fromLocalFile(dir.path()));
    EXPECT_TRUE(sink->Shown().isEmpty());

    page->setDetail(t, false);
    // A file, an empty path and a missing folder: three refusals, each with its own error box.
    for (const QString& path : {file, QString(), dir.filePath("missing")}) {
        t.resultSavePath = path.toStdString();
        page->setDetail(t, false);
        button("btnOpenSavePath")->click();
    }
    // A page that never got a task has no path to open and reports the same error.
    TaskDetailWidget fresh;
    fresh.findChild<QToolButton*>("btnOpenSavePath")->click();
    // Still the one folder from the accepted case, so none of the four refused clicks reached the
    // opener.
    EXPECT_EQ(openedLinks.size(), 1);
    const auto errors = sink->Shown(Kind::Error);
    // Three paths from the loop and one from the fresh page.
    ASSERT_EQ(errors.size(), 4);
    for (const auto& box : errors) {
        EXPECT_EQ(box.title, "打开失败");
        EXPECT_EQ(box.text, "文件夹可能不存在");
    }
}

} // namespace
} // namespace OstrickTest
