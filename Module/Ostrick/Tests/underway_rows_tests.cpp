// The underway list's rows and the underway table: what each local upload
// state and each kind of entry shows, and what clicks on them do; and the
// page's screenshots in list, table and empty views.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "Widgets/theme.h"
#include "Logic/settings.h"
#include "Pages/underway_widget.h"
#include "Support/Wait.h"
#include "WgtOstrick.h"
#include "Widgets/context_menu.h"
#include "TaskView/table_widget.h"
#include "Widgets/tool_tip.h"
#include "Widgets/underway_task_widget.h"
#include "underway_test_kit.h"

namespace OstrickTest {
namespace {

using namespace std::chrono_literals;
using Kind = MessageBoxSink::Kind;

// Builds an entry straight in memory, without the page or its upload queue. The kind field keeps
// its default, unlike serviceTask, which sets it to 1. The cast lets a test pass a number outside
// the handled states, such as 9, and the id follows the state, so state 4 gives "local-4" in both
// halves of the entry.
UnderwayTaskEntry localTask(int state, int progress = 40, const std::string& speed = "1.5MB/s")
{
    UnderwayTaskEntry entry;
    entry.upload.taskId = "local-" + std::to_string(state);
    entry.upload.state = static_cast<transmit::UploadState>(state);
    entry.upload.progress = progress;
    entry.upload.speed = speed;
    entry.upload.submitTime = "12-01 10:00:00";
    entry.task.taskId = entry.upload.taskId;
    entry.task.sceneName = "local.max";
    entry.task.cameraName = "CamA,CamB";
    return entry;
}

class UnderwayRowsTest : public UnderwayTest {
protected:
    // Looks a widget up by object name and type. The callers use the result without a null check,
    // so a name given here must match a widget that the row really has.
    template <class W>
    static W* child(QWidget* row, const char* name)
    {
        return row->findChild<W*>(name);
    }
    // Names the current page by its object name and not its index, so reordering the pages in the
    // stack leaves the expectations valid.
    static QString shownPage(UnderwayTaskWidget* row)
    {
        return child<QStackedWidget>(row, "stackedWidget")->currentWidget()->objectName();
    }
    // Reads the data the table holds for a cell, not what is painted on screen.
    TableWidget::DataForItem cellAt(int row, int col) { return table()->itemAt(row, col); }
    // Emits the table's click signal directly. This exercises what the page does with a click on a
    // given row and column, without any mouse position or hit testing.
    void click(int row, int col) { emit table()->sglMouseClicked(row, col); }
    void showTable(const std::vector<UnderwayTaskEntry>& service, int locals = 0);
};

// Opens the page in table mode with the given service tasks, then adds the local submissions. The
// first local is uploading (4) and later ones have failed (5). The newest stands on top, so with
// two locals row 0 is the failed one, row 1 the uploading one, and the service tasks start at row
// 2.
void UnderwayRowsTest::showTable(const std::vector<UnderwayTaskEntry>& service, int locals)
{
    // Must come before addLocal, which looks at the show mode to decide whether to read the new id
    // from the table or from the list rows.
    theme::setTaskShowMode(1);
    openPage();
    page()->updateTasks(service);
    for (int i = 0; i < locals; ++i)
        addLocal(i == 0 ? 4 : 5);
    // addLocal drains the queue itself, but with no locals this is the one drain that follows
    // updateTasks.
    runQueuedRefreshes();
}

TEST_F(UnderwayRowsTest, LocalStatesGiveTheirStyleAndPage)
{
    // A null colour or icon means that the value is not checked, while an empty string means that
    // it must be empty. State 6 uses the first and the unknown state 9 the second.
    const struct {
        int state;
        const char* label;
        const char* color;
        const char* icon;
        const char* tip;
        bool waiting;
        bool failed;
        const char* page;
    } cases[] = {
        {0, "等待压缩", "#FDB553", ":/images/status_wait.png", "等待其他任务打包完成", true, false,
         "pageWaitAnimation"},
        {1, "压缩中", "#3E8EF7", ":/images/status_compressing.png", "资源文件打包中", false, false, "pageProgress"},
        {2, "压缩失败", "#FD727A", ":/images/status_failure.png", "场景资源文件打包失败", false, true, "pageShowError"},
        {3, "等待上传", "#FDB553", ":/images/status_wait.png", "等待其他任务上传完成", true, false,
         "pageWaitAnimation"},
        {4, "上传中", "#3E8EF7", ":/images/status_uploading.png", "网速: 1.5MB/s", false, false, "pageProgress"},
        {5, "上传失败", "#FD727A", ":/images/status_failure.png", "任务上传失败", false, true, "pageShowError"},
        {6, "上传完成", nullptr, nullptr, "任务已经上传成功等待服务器响应", false, false, "pageProgress"},
        {9, "", "", "", "", false, false, "pageProgress"},
    };
    // One widget takes all the cases in turn, so setData must also undo what the previous state
    // left behind, such as the waiting or the error page.
    UnderwayTaskWidget row;
    row.resize(961, 117);
    // isVisible() is false for a child whose parent window is hidden, so without this call the
    // button checks below could not tell a shown button from a hidden one.
    row.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const UnderwayTaskEntry entry = localTask(c.state);
        const StatusStyle style = entry.statusStyle();
        EXPECT_EQ(style.label, c.label);
        if (c.color) {
            EXPECT_EQ(style.color, c.color);
        }
        if (c.icon) {
            EXPECT_EQ(style.icon, c.icon);
        }
        EXPECT_EQ(style.tip, c.tip);
        EXPECT_EQ(style.waiting, c.waiting);
        EXPECT_EQ(style.failed, c.failed);
        row.setData(entry);
        EXPECT_EQ(shownPage(&row), c.page);
        EXPECT_EQ(child<QLabel>(&row, "labStatus")->text(), c.label);
        EXPECT_EQ(child<QLabel>(&row, "labStatusDesc")->text(), c.tip);
        EXPECT_EQ(child<QLabel>(&row, "labStartTime")->text(), "12-01 10:00:00");
        EXPECT_FALSE(child<QCheckBox>(&row, "checkBox")->isVisible());
        EXPECT_FALSE(child<QToolButton>(&row, "btnDetail")->isVisible());
        EXPECT_FALSE(child<QToolButton>(&row, "btnCopyOrder")->isVisible());
        EXPECT_FALSE(child<QLabel>(&row, "labCost")->isVisible());
        EXPECT_TRUE(child<QToolButton>(&row, "btnMore")->isVisible());
        EXPECT_EQ(child<QLabel>(&row, "labOperatorMoreText")->text(), "操作");
        // State 6 and the unknown state 9 land on the progress page too, so they also have to show
        // the 40 percent that localTask puts in by default.
        if (QString(c.page) == "pageProgress") {
            EXPECT_EQ(child<QLabel>(&row, "labProgressVal")->text(), "40%");
            EXPECT_EQ(child<QLabel>(&row, "labProgressDesc")->text(), c.label);
        }
        if (c.waiting) {
            // Local rows use the white variant of the waiting animation; the service rows in the
            // next test expect the other file.
            EXPECT_EQ(child<QLabel>(&row, "labWaitAnimation")->movie()->fileName(), ":/gif/wait_animation_white.gif");
        }
        // Skips both the null colour of state 6 and the empty one of state 9, as neither gives a
        // colour to compare.
        if (c.color && *c.color) {
            QLabel* pill = child<QLabel>(&row, "labStatus");
            // Takes a pixel near the left edge at half height, so that the drawn background is
            // compared and not just the value in the style.
            EXPECT_EQ(pill->grab().toImage().pixelColor(4, pill->height() / 2), QColor(c.color));
        }
    }
    // The unknown state must leave a trace in the log as well as fall back to an empty label and
    // the progress page.
    EXPECT_TRUE(logs->Contains("任务状态错误: 9"));
}

// Status alone does not choose the page: status 50 shows the preview for render type 0, but the
// waiting animation for type 1001, which also gets a prefix before the camera name. Status 10
// waits even with type 0.
TEST_F(UnderwayRowsTest, ServiceTasksShowPreviewOrWaitAndTheirButtons)
{
    const struct {
        const char* name;
        int status;
        int renderType;
        const char* page;
        const char* camera;
    } cases[] = {
        {"rendering", 50, 0, "pagePreview", "Camera01"},
        {"converting", 50, 1001, "pageWaitAnimation", "模型转换至Camera01"},
        {"scheduling", 10, 0, "pageWaitAnimation", "Camera01"},
    };
    UnderwayTaskWidget row;
    row.show();
    // Attached before the loop, so the count of one at the end also shows that filling the row did
    // not emit the signal by itself.
    QSignalSpy previews(&row, &UnderwayTaskWidget::sglRenderPreview);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnderwayTaskEntry entry = serviceTask("t1", c.status, c.renderType);
        entry.checked = true;
        // The cost is shown with two decimals, rounded: 3.456 becomes "3.46".
        entry.task.realtimeConsume = 3.456f;
        row.setData(entry);
        EXPECT_EQ(shownPage(&row), c.page);
        EXPECT_EQ(child<QLabel>(&row, "labCameraName")->text(), c.camera);
        EXPECT_TRUE(child<QCheckBox>(&row, "checkBox")->isVisible());
        EXPECT_TRUE(child<QCheckBox>(&row, "checkBox")->isChecked());
        EXPECT_TRUE(row.isChecked());
        EXPECT_EQ(child<QLabel>(&row, "labCost")->text(), "3.46");
        EXPECT_EQ(child<QLabel>(&row, "labOperatorMoreText")->text(), "更多");
        EXPECT_TRUE(child<QToolButton>(&row, "btnCopyOrder")->isVisible());
        if (QString(c.page) == "pageWaitAnimation") {
            EXPECT_EQ(child<QLabel>(&row, "labWaitAnimation")->movie()->fileName(), ":/gif/wait_animation.gif");
        }
    }
    // The loop ends on the scheduling case, which shows the waiting page. The row has to go back
    // to status 50 before its preview button is clicked.
    row.setData(serviceTask("t1", 50));
    child<QPushButton>(&row, "btnPreview")->click();
    ASSERT_EQ(previews.count(), 1);
    EXPECT_EQ(previews[0][0].toString(), "t1");
}

// The turning picture has no ground of its own: the card's colour shows
// around the arc in the light and the dark skin alike, not a white square.
TEST_F(UnderwayRowsTest, TheTurningPictureLiesOnTheCardsGroundInEverySkin)
{
    for (int skin : {theme::kDefaultSkin, theme::kDarkSkin}) {
        SCOPED_TRACE(skin);
        // The skin is set before the row is constructed, so that the widget is built and styled
        // under it.
        LocalSettings::instance()->setValue("skin", QString::number(skin));
        UnderwayTaskWidget row;
        row.resize(1000, 100);
        row.show();
        row.setData(serviceTask("t1", 10, 0));
        ASSERT_EQ(shownPage(&row), "pageWaitAnimation");
        QLabel* spinner = child<QLabel>(&row, "labWaitAnimation");
        // The first frame may not be decoded yet. Without the wait, the picture could be taken
        // with nothing drawn in the label and the comparison would prove nothing.
        ASSERT_TRUE(TestKit::WaitFor([&] { return spinner->movie() && !spinner->movie()->currentPixmap().isNull(); }));
        const QImage shot = row.grab().toImage();
        // The label's own top left corner is compared with the card two pixels to its left. Both
        // points are mapped to the row because the picture is of the whole row. A picture with its
        // own ground would differ between the two.
        const QColor corner = shot.pixelColor(spinner->mapTo(&row, QPoint(0, 0)));
        const QColor ground = shot.pixelColor(spinner->mapTo(&row, QPoint(-2, 0)));
        EXPECT_EQ(corner, ground) << corner.name().toStdString() << " on " << ground.name().toStdString();
    }
    // The settings instance is shared, and the loop ends on the dark skin, which would otherwise
    // stay set.
    LocalSettings::instance()->setValue("skin", QString());
}

TEST_F(UnderwayRowsTest, TheWarningMarkAndTheCopiedOrderNumber)
{
    UnderwayTaskWidget row;
    row.resize(961, 117);
    row.show();
    UnderwayTaskEntry entry = serviceTask("t-warn", 50);
    row.setData(entry);
    auto* mark = child<QLabel>(&row, "labWarningMark");
    EXPECT_FALSE(mark->isVisible());
    // Several tips are joined with an empty line between them, and the tooltip and the message box
    // must show the same joined text.
    entry.task.tips = QStringList({"内存不足", "贴图缺失"});
    row.setData(entry);
    // Lets pending show and layout events run, so the mark has its place before the mouse click is
    // aimed at it.
    QApplication::processEvents();
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->toolTip(), "内存不足\n\n贴图缺失");
    QTest::mouseClick(mark, Qt::LeftButton);
    ASSERT_EQ(sink->Shown(Kind::Warning).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Warning)[0].title, "任务预警");
    EXPECT_EQ(sink->Shown(Kind::Warning)[0].text, "内存不足\n\n贴图缺失");

    child<QToolButton>(&row, "btnCopyOrder")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "t-warn");
    ASSERT_NE(ToolTip::current(), nullptr);
    EXPECT_TRUE(ToolTip::current()->isVisible());
    EXPECT_EQ(ToolTip::current()->text(), "复制成功");
    // The tip has to go away by itself, with no further click. SetUp shortens the copy tip's
    // pause, which keeps this wait brief.
    EXPECT_TRUE(TestKit::WaitFor([] { return !ToolTip::current()->isVisible(); }));
}

TEST_F(UnderwayRowsTest, TableCellsByKind)
{
    UnderwayTaskEntry rendering = serviceTask("t1", 50, 0, 9);
    rendering.task.tips = QStringList({"a", "b"});
    rendering.task.realtimeConsume = 1.5f;
    rendering.checked = true; // the sync's flag is not the page's selection
    showTable({rendering, serviceTask("t2", 50, 1001, 8)}, 2);
    // Row 2 is t1, below the two locals. It stays unchecked although the entry came in with
    // checked set, and only the slot call that follows selects it.
    EXPECT_FALSE(cellAt(2, 0).checked);
    page()->slotCheckedTask("t1", true);
    runQueuedRefreshes();
    // Rows: the failed local (newest), the uploading local, then t1 and t2.
    EXPECT_EQ(cellAt(0, 0).kind, TableWidget::Text);
    // Column 4 depends on the state: an error button for a failed local, progress for an uploading
    // one, a preview for t1 and a loading cell for the type 1001 task.
    EXPECT_EQ(cellAt(0, 4).kind, TableWidget::Button);
    EXPECT_EQ(cellAt(0, 4).text, "查看错误");
    EXPECT_EQ(cellAt(1, 4).kind, TableWidget::Progress);
    EXPECT_TRUE(cellAt(1, 4).text.startsWith("网速: "));
    EXPECT_EQ(cellAt(1, 5).text, "---");
    EXPECT_EQ(cellAt(1, 5).color, "#3FA3FF");
    // A local submission has neither details nor an order number to copy, so columns 6 and 7 hold
    // no button.
    EXPECT_EQ(cellAt(1, 6).kind, TableWidget::Empty);
    EXPECT_EQ(cellAt(1, 7).kind, TableWidget::Empty);
    EXPECT_EQ(cellAt(1, 8).text, "操作");
    EXPECT_EQ(cellAt(1, 2).kind, TableWidget::Status);
    EXPECT_EQ(cellAt(1, 2).text, "上传中");

    EXPECT_EQ(cellAt(2, 0).kind, TableWidget::CheckText);
    EXPECT_TRUE(cellAt(2, 0).checked);
    EXPECT_EQ(cellAt(2, 0).taskId, "t1");
    EXPECT_TRUE(cellAt(2, 2).hasTip);
    EXPECT_EQ(cellAt(2, 2).tip, "a\n\nb");
    EXPECT_EQ(cellAt(2, 4).text, "预览");
    EXPECT_EQ(cellAt(2, 5).text, "1.50");
    EXPECT_EQ(cellAt(2, 6).text, "详情");
    EXPECT_EQ(cellAt(2, 6).icon, theme::detailIcon());
    EXPECT_EQ(cellAt(2, 7).text, "单号");
    EXPECT_EQ(cellAt(2, 8).text, "更多");
    EXPECT_EQ(cellAt(3, 1).text, "模型转换至Camera01");
    EXPECT_EQ(cellAt(3, 4).kind, TableWidget::Loading);
    EXPECT_EQ(cellAt(3, 3).centered, true);
}

TEST_F(UnderwayRowsTest, TableClicks)
{
    UnderwayTaskEntry rendering = serviceTask("t1", 50, 0, 9);
    rendering.task.tips = QStringList({"a", "b"});
    showTable({rendering}, 2);
    // The id is made during submission, so it is read back from the table; addLocal builds the
    // error text from that same id.
    const QString failedId = table()->taskIdAt(0);

    click(2, 2);
    ASSERT_EQ(sink->Shown(Kind::Warning).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Warning)[0].title, "任务预警");
    EXPECT_EQ(sink->Shown(Kind::Warning)[0].text, "a\n\nb");

    click(0, 4);
    ASSERT_EQ(sink->Shown(Kind::Error).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "上传失败");
    EXPECT_EQ(sink->Shown(Kind::Error)[0].text, "failure of " + failedId);

    // The first click selects and the second clears. The queue is drained after each one, so the
    // second click acts on the refreshed state.
    click(2, 0);
    runQueuedRefreshes();
    EXPECT_TRUE(page()->findEntry("t1").checked);
    click(2, 0);
    runQueuedRefreshes();
    EXPECT_FALSE(page()->findEntry("t1").checked);
    click(0, 0); // a local submission carries no selection
    runQueuedRefreshes();
    EXPECT_FALSE(page()->findEntry(failedId.toStdString()).checked);

    click(2, 7);
    EXPECT_EQ(QApplication::clipboard()->text(), "t1");
    ASSERT_NE(ToolTip::current(), nullptr);
    EXPECT_TRUE(ToolTip::current()->isVisible());
    EXPECT_EQ(ToolTip::current()->text(), "复制成功");
    EXPECT_TRUE(TestKit::WaitFor([] { return !ToolTip::current()->isVisible(); }));
    // The clipboard still holds "t1" from the copy above. Emptying it makes a stray copy from the
    // clicks on the empty cells visible.
    QApplication::clipboard()->clear();
    click(0, 7);
    click(0, 6);
    runQueuedRefreshes();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    // Still seeing the table shows that the click on the empty details cell did not open the
    // detail view.
    EXPECT_EQ(table()->isVisible(), true);

    QStringList entries;
    // Stands in for the user's choice: it records the offered entries and returns an empty string,
    // so no entry is named and the menu's actions stay untouched. It refers to a local variable,
    // and TearDown removes it after the test.
    ContextMenu::setPicker([&entries](const QStringList& shown) {
        entries = shown;
        return QString();
    });
    click(0, 8);
    EXPECT_EQ(entries, QStringList({"重新上传", "取消任务"}));

    // Comes last because it leaves the table for the detail view, after which the rows can no
    // longer be seen.
    click(2, 6);
    runQueuedRefreshes();
    EXPECT_FALSE(table()->isVisible());
    EXPECT_TRUE(page()->findChild<QPushButton*>("btnBack")->isVisible());
}

TEST_F(UnderwayRowsTest, Screenshots)
{
    UnderwayTaskEntry rendering = serviceTask("1208-7731", 50, 0, 9, "living_room.max", "Camera01");
    rendering.task.tips = QStringList({"贴图缺失"});
    rendering.task.realtimeConsume = 12.34f;
    const std::vector<UnderwayTaskEntry> service = {rendering,
                                                    serviceTask("1208-7730", 10, 0, 8, "kitchen.max", "Cam02"),
                                                    serviceTask("1208-7729", 50, 1001, 7, "chair", "2018")};
    // The empty view is photographed first, while the page has neither service tasks nor local
    // submissions.
    openPage();
    const QString dark = QStringLiteral("_dark");
    QList<QImage> empty;
    QList<QImage> lists;
    QList<QImage> tables;
    for (const int skin : {theme::kDefaultSkin, theme::kDarkSkin}) {
        theme::setSkin(skin);
        runQueuedRefreshes();
        empty << saveScreenshot(module(), "underway_null" + (skin == theme::kDarkSkin ? dark : QString()));
    }
    page()->updateTasks(service);
    // One local each for compressing, waiting, uploading and failed, so a single picture covers
    // several row styles next to the three service tasks.
    addLocal(1, "packing.max");
    addLocal(3, "waiting.max");
    addLocal(4, "uploading.max");
    addLocal(5, "failed.max");
    for (const int skin : {theme::kDefaultSkin, theme::kDarkSkin}) {
        theme::setSkin(skin);
        const QString suffix = skin == theme::kDarkSkin ? dark : QString();
        for (const int mode : {0, 1}) {
            theme::setTaskShowMode(mode);
            // The same service tasks are fed in after each switch, so the list and table pictures
            // of both skins show the same data.
            page()->updateTasks(service);
            runQueuedRefreshes();
            (mode == 0 ? lists : tables) << saveScreenshot(module(),
                                                           (mode == 0 ? "underway_list" : "underway_table") + suffix);
        }
    }
    // Each list holds the light and the dark picture of one view. Two equal pictures would mean
    // that the skin change did not reach that view.
    TestKit::ExpectAllDiffer(empty, "empty underway page");
    TestKit::ExpectAllDiffer(lists, "underway list");
    TestKit::ExpectAllDiffer(tables, "underway table");
    theme::setSkin(theme::kDefaultSkin);
}

} // namespace
} // namespace OstrickTest
