// The completed-task row: texts, the download area by state, the warning
// mark, its signals and the copy tool tip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "Common/ostrick_timing.h"
#include "Support/Wait.h"
#include "TaskView/completed_task_widget.h"
#include "Widgets/tool_tip.h"
#include "task_view_test_kit.h"

namespace OstrickTest {
namespace {

using Kind = MessageBoxSink::Kind;

// Feeds hand-built entries to one completed-task row through setData and reads the result back
// from child widgets looked up by object name, so renaming a widget in the form breaks these
// tests. SetUp gives each test a fresh, visible row that holds no task yet. Clicks go to the real
// buttons, and their effect is read from signal spies, the message sink, the clipboard or the
// shared tool tip. Because the row is meant to be reused, several tests call setData repeatedly
// and check that nothing of the former entry remains.
class CompletedTaskWidgetTest : public TaskViewTest {
protected:
    void SetUp() override
    {
        TaskViewTest::SetUp();
        row = std::make_unique<CompletedTaskWidget>(nullptr);
        row->show();
    }
    QString text(const char* name) { return row->findChild<QLabel*>(name)->text(); }
    QToolButton* button(const char* name) { return row->findChild<QToolButton*>(name); }
    QString page() { return row->findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName(); }
    QLabel* mark() { return row->findChild<QLabel*>("tipIcon"); }

    // Plain numbers are cast to the two enums, which keeps the case table short. The first is the
    // state of the result as a whole, the second that of its transfer. Progress is fixed at 37,
    // which the progress page must later show as the value 37 and the text "37%".
    static CompletedTaskEntry entry(int downloadState, int downloadRecordState = 0, int status = 100)
    {
        CompletedTaskEntry e;
        e.downloadState = static_cast<ResultDownload>(downloadState);
        e.download.state = static_cast<transmit::DownloadState>(downloadRecordState);
        e.download.progress = 37;
        e.task = task("t1", status);
        return e;
    }

    std::unique_ptr<CompletedTaskWidget> row;
};

TEST_F(CompletedTaskWidgetTest, DownloadAreaByStateAndCondition)
{
    // A row without data already stands on the progress page.
    EXPECT_EQ(page(), "pageProgress");
    EXPECT_FALSE(row->findChild<QWidget*>("widget_4")->isVisible());
    EXPECT_FALSE(row->findChild<QProgressBar*>("progressBar")->isTextVisible());
    struct Case {
        int downloadState;
        int record;
        int status;
        const char* page;
        const char* label;
        const char* tip;
    };
    // With a first number of 0 the transfer state has no say: record 2 still reads "未下载", and the
    // status alone decides between the empty page (92) and the download button (100). With 1, the
    // transfer state picks the page and the texts.
    const Case cases[] = {
        {0, 6, 92, "pageNull", "未下载", "结果文件还未下载"},
        {0, 2, 100, "pageBtnDownload", "未下载", "结果文件还未下载"},
        {1, 0, 100, "pageWait", "下载等待", "正在等待其他任务下载完成"},
        {1, 3, 100, "pageWait", "解压等待", "正在等待其他任务解压缩完成"},
        {1, 2, 100, "pageBtnDownload", "下载失败", "下载异常，可直接联系客服"},
        {1, 5, 100, "pageBtnDownload", "解压缩失败", "渲染结果压缩包解压失败"},
        {1, 1, 100, "pageProgress", "下载中", "网速: "},
        {1, 4, 100, "pageProgress", "解压缩中", "结果文件解压缩"},
        {2, 6, 100, "pageOpenDir", "已下载", "渲染结果已下载"},
        {3, 6, 92, "pageOpenDir", "渲染失败", "任务渲染失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.downloadState) + "/" + std::to_string(c.record));
        row->setData(entry(c.downloadState, c.record, c.status));
        EXPECT_EQ(page(), c.page);
        EXPECT_EQ(text("labStatusText"), QString::fromUtf8(c.label));
        EXPECT_EQ(text("labStatusDesc"), QString::fromUtf8(c.tip));
        ASSERT_FALSE(row->findChild<QLabel*>("labStatusIcon")->pixmap(Qt::ReturnByValue).isNull());
    }
    row->setData(entry(1, 2));
    EXPECT_EQ(button("btnDownload")->text(), "重新下载");
    // The button text is set even while the progress page covers the button, so "重新下载" from the
    // failed entry must not survive here.
    row->setData(entry(1, 1));
    EXPECT_EQ(button("btnDownload")->text(), "立即下载");
    EXPECT_EQ(row->findChild<QProgressBar*>("progressBar")->value(), 37);
    EXPECT_EQ(text("labProgressType"), "下载中");
    EXPECT_EQ(text("labProgress"), "37%");

    // The wait page shows the running movie.
    row->setData(entry(1, 0));
    QMovie* movie = row->findChild<QLabel*>("labWaitAnimation")->movie();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->state(), QMovie::Running);
    // The whole list is compared, so one more logged error, or none, fails the test.
    EXPECT_EQ(logs->Messages(google::GLOG_ERROR), std::vector<std::string>{"任务状态不正确3"});
}

TEST_F(CompletedTaskWidgetTest, AReusedRowOffersAFreshDownload)
{
    // One spy covers both clicks. The flag is true only for the click on "重新下载", and the id is
    // that of the entry held at the time of the click.
    QSignalSpy spy(row.get(), &CompletedTaskWidget::sglNeedDownload);
    row->setData(entry(1, 2));
    button("btnDownload")->click();
    CompletedTaskEntry other = entry(0);
    other.task.taskId = "t2";
    row->setData(other);
    EXPECT_EQ(button("btnDownload")->text(), "立即下载");
    button("btnDownload")->click();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toString(), "t1");
    EXPECT_TRUE(spy[0][1].toBool());
    EXPECT_EQ(spy[1][0].toString(), "t2");
    EXPECT_FALSE(spy[1][1].toBool());
}

TEST_F(CompletedTaskWidgetTest, TimesDurationsCameraAndCost)
{
    const QString format = QStringLiteral("MM-dd hh:mm:ss");
    CompletedTaskEntry e = entry(0);
    // Without a start time the row falls back to createAt, which counts seconds, while startAt
    // counts milliseconds. The duration splits as 3723 = 1 * 3600 + 2 * 60 + 3.
    e.task.startAt = 0;
    e.task.createAt = 1715000000;
    e.task.useSeconds = 3723;
    row->setData(e);
    EXPECT_EQ(text("labRenderTime"), QDateTime::fromSecsSinceEpoch(1715000000).toString(format) + "[用时01时02分03秒]");

    e.task.startAt = 1715003600123;
    // 360000 seconds are exactly 100 hours: hours neither wrap into days nor lose their third
    // digit.
    e.task.useSeconds = 360000;
    row->setData(e);
    EXPECT_EQ(text("labRenderTime"),
              QDateTime::fromMSecsSinceEpoch(1715003600123).toString(format) + "[用时100时00分00秒]");

    // Render type 1001 turns the camera name into the target of a model conversion; back at type 0
    // the same name is shown bare.
    e.task.renderType = 1001;
    e.task.cameraName = "2019";
    e.task.consumeActual = 3.456f;
    e.task.realCost = 1.5f;
    e.task.sceneName = "卧室.max";
    row->setData(e);
    EXPECT_EQ(text("labCameraName"), "模型转换至2019");
    EXPECT_EQ(text("labCgFileName"), "卧室.max");
    EXPECT_EQ(text("labCost"), "3.46");
    EXPECT_EQ(text("labRealCost"), "1.50");
    EXPECT_EQ(text("labStatus"), "渲染完成");
    e.task.renderType = 0;
    row->setData(e);
    EXPECT_EQ(text("labCameraName"), "2019");
    EXPECT_TRUE(row->findChild<QLabel*>("labCgFileName")->toolTip().isEmpty());

    // A scene name longer than the name block is cut with "…", whole in the tool tip.
    const QString longName = QStringLiteral("客户项目_二期_售楼处室内全景_日景_最终确认版本_第十二次修改_高精度.max");
    e.task.sceneName = longName.toStdString();
    row->setData(e);
    EXPECT_TRUE(text("labCgFileName").endsWith(QChar(0x2026))) << text("labCgFileName").toStdString();
    EXPECT_EQ(row->findChild<QLabel*>("labCgFileName")->toolTip(), longName);
}

TEST_F(CompletedTaskWidgetTest, WarningMarkOpensTheWarnings)
{
    row->setData(entry(0));
    EXPECT_FALSE(mark()->isVisible());

    CompletedTaskEntry warned = entry(0);
    warned.task.tips = QStringList({"贴图缺失", "插件版本不一致"});
    row->setData(warned);
    // Qt applies layout changes through posted events, so these run before the mark's size is read
    // and the mark is clicked.
    QApplication::processEvents();
    ASSERT_TRUE(mark()->isVisible());
    EXPECT_EQ(mark()->toolTip(), "贴图缺失\n插件版本不一致");
    EXPECT_EQ(mark()->size(), QSize(32, 32));

    // The right click comes first, while the sink is still empty, to show that only the left
    // button opens the warnings.
    QTest::mouseClick(mark(), Qt::RightButton);
    EXPECT_TRUE(sink->Shown().isEmpty());
    QTest::mouseClick(mark(), Qt::LeftButton);
    ASSERT_EQ(sink->Shown(Kind::Warning).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Warning)[0].title, "任务预警");
    EXPECT_EQ(sink->Shown(Kind::Warning)[0].text, "贴图缺失\n插件版本不一致");

    row->setData(entry(0));
    EXPECT_FALSE(mark()->isVisible());
}

TEST_F(CompletedTaskWidgetTest, SignalsCarryTheTaskId)
{
    row->setData(entry(2, 6));
    QSignalSpy open(row.get(), &CompletedTaskWidget::sglOpenDir);
    QSignalSpy detail(row.get(), &CompletedTaskWidget::sglShowDetail);
    QSignalSpy more(row.get(), &CompletedTaskWidget::sglShowMoreMenu);
    QSignalSpy checked(row.get(), &CompletedTaskWidget::sglCheckedTask);
    button("btnOpenDir")->click();
    button("btnDetail")->click();
    button("btnMore")->click();
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(open[0][0].toString(), "t1");
    EXPECT_EQ(detail[0][0].toString(), "t1");
    EXPECT_EQ(more[0][0].toString(), "t1");

    // Ticking the box from data must stay silent; only the customer's click emits. The box starts
    // ticked, so that click reports false.
    CompletedTaskEntry ticked = entry(2, 6);
    ticked.checked = true;
    row->setData(ticked);
    EXPECT_TRUE(row->isChecked());
    EXPECT_EQ(checked.count(), 0);
    row->findChild<QCheckBox*>("checkBox")->click();
    ASSERT_EQ(checked.count(), 1);
    EXPECT_EQ(checked[0][0].toString(), "t1");
    EXPECT_FALSE(checked[0][1].toBool());
    EXPECT_EQ(row->taskId(), "t1");
}

TEST_F(CompletedTaskWidgetTest, CopyShowsTheTipAndTheFirstTimerHidesIt)
{
    // Set replaces the whole timing, so the current one is read first and one field changed. Three
    // seconds leave time for the checks and the second copy before the tip goes.
    OstrickTiming timing = OstrickTiming::Get();
    timing.copyTipPause = std::chrono::milliseconds(3000);
    OstrickTiming::Set(timing);
    row->setData(entry(0));
    button("btnCopyOrder")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "t1");
    ASSERT_NE(ToolTip::current(), nullptr);
    EXPECT_TRUE(ToolTip::current()->isVisible());
    EXPECT_EQ(ToolTip::current()->text(), "复制成功");

    // The second copy comes within the first one's pause and would wait far
    // longer than the test does: the tip goes at the first one's end.
    timing.copyTipPause = std::chrono::minutes(10);
    OstrickTiming::Set(timing);
    button("btnCopyOrder")->click();
    EXPECT_TRUE(ToolTip::current()->isVisible());
    // The limit of 30 seconds lies between the first pause of 3 seconds and the second of 10
    // minutes, so only the first timer can make this pass.
    ASSERT_TRUE(TestKit::WaitFor([] { return !ToolTip::current()->isVisible(); }, std::chrono::seconds(30)));
}

} // namespace
} // namespace OstrickTest
