// The task table: paging, check-all, cell animations and tips, column
// widths, the slowed wheel and the cell reads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "TaskView/horizontal_header_view.h"
#include "TaskView/table_scroll_bar.h"
#include "TaskView/table_widget.h"
#include "TaskView/wait_animation_widget.h"
#include "task_view_test_kit.h"

namespace OstrickTest {
namespace {

using Item = TableWidget::DataForItem;

// Feeds a TableWidget with generated rows and checks what it shows and signals. Here columns()
// describes the header and rows() numbers ids and texts from 0, so an expected id tells at once
// which page and row it came from. The fixture keeps one shown table and reaches its view, pager
// and cell widgets by object name or model index. Data goes in whole through setData, the table
// shows a page of it, and row numbers read back count from the top of that page. Clicks go in
// through the real buttons, header and viewport, and come out as signals caught by QSignalSpy.
QList<TableWidget::HeaderItem> columns(int count, bool firstCheckable = true)
{
    QList<TableWidget::HeaderItem> items;
    for (int j = 0; j < count; ++j)
        items.append({QStringLiteral("列%1").arg(j), j > 1 ? 1 : 0, j == 0 && firstCheckable});
    return items;
}

// `n` rows "t0".."t<n-1>"; every row checked when `checked`.
TableWidget::Rows rows(int n, bool checked = false)
{
    TableWidget::Rows rows;
    for (int i = 0; i < n; ++i) {
        Item first;
        first.kind = TableWidget::CheckText;
        first.text = QStringLiteral("scene %1").arg(i);
        // Only the cell of column 0 carries the task id, so the ids the table reports have to come
        // from there.
        first.taskId = QStringLiteral("t%1").arg(i);
        first.checked = checked;
        Item second;
        second.kind = TableWidget::Text;
        second.text = QStringLiteral("Camera%1").arg(i);
        // The keys are row and column numbers. Column 2 gets no item, so in the fixture's
        // three-column table it stays without a record unless a test adds one.
        rows[i] = {{0, first}, {1, second}};
    }
    return rows;
}

class TaskTableWidgetTest : public TaskViewTest {
protected:
    void SetUp() override
    {
        TaskViewTest::SetUp();
        table = std::make_unique<TableWidget>(columns(3), nullptr);
        table->resize(1000, 1300);
        table->show();
    }
    QTableView* view() { return table->findChild<QTableView*>("tableView"); }
    QString label(const char* name) { return table->findChild<QLabel*>(name)->text(); }
    QToolButton* button(const char* name) { return table->findChild<QToolButton*>(name); }
    bool pagerShown() { return table->findChild<QWidget*>("wgtPageSwitch")->isVisible(); }
    // Counts the rows of one page that are not hidden. Rows beyond the data are hidden rather than
    // removed, so the row count of the model would not tell.
    int shownRows()
    {
        int shown = 0;
        for (int i = 0; i < TableWidget::kPageSize; ++i)
            shown += view()->isRowHidden(i) ? 0 : 1;
        return shown;
    }
    void pressHeader(int section)
    {
        QHeaderView* header = view()->horizontalHeader();
        // Clicks three pixels inside the right edge of the section, away from its left end, so the
        // click does not depend on hitting a check box.
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) - 3;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 20));
    }
    WaitAnimationWidget* cell(int row, int column)
    {
        // Gives null when the cell has no widget or one of another type; the tests use the result
        // without a check, so they need a cell that has its animation widget.
        return qobject_cast<WaitAnimationWidget*>(view()->indexWidget(view()->model()->index(row, column)));
    }

    std::unique_ptr<TableWidget> table;
};

TEST_F(TaskTableWidgetTest, PagesOfTwentyRows)
{
    // Before the first setData the page and the page count are both 0 and the pager is hidden.
    EXPECT_EQ(shownRows(), 0);
    EXPECT_EQ(label("labCurPage"), "0");
    EXPECT_EQ(label("labMaxPage"), "0");
    EXPECT_FALSE(pagerShown());

    struct Case {
        int rows;
        int page;
        int pages;
        int shown;
    };
    // Exactly one full page still shows the pager, with page 1 of 1.
    table->setData(rows(20));
    EXPECT_EQ(shownRows(), 20);
    EXPECT_EQ(label("labCurPage"), "1");
    EXPECT_EQ(label("labMaxPage"), "1");
    EXPECT_TRUE(pagerShown());

    table->setData(rows(21));
    button("btnPageNext")->click();
    EXPECT_EQ(table->currentPage(), 2);
    EXPECT_EQ(shownRows(), 1);
    // The row is relative to the page: row 0 of page 2 is item 20 + 0.
    EXPECT_EQ(table->taskIdAt(0), "t20");

    table->setData(rows(45));
    button("btnPageFinally")->click();
    EXPECT_EQ(table->currentPage(), 3);
    // 45 rows make three pages and 25 make two, so the current page 3 has to fall back to 2. That
    // page shows 25 - 20 = 5 rows, and its row 4 is t24.
    table->setData(rows(25));
    EXPECT_EQ(table->currentPage(), 2);
    EXPECT_EQ(table->totalPages(), 2);
    EXPECT_EQ(shownRows(), 5);
    EXPECT_EQ(table->taskIdAt(4), "t24");

    table->setData(rows(0));
    EXPECT_EQ(shownRows(), 0);
    EXPECT_EQ(label("labCurPage"), "0");
    EXPECT_FALSE(pagerShown());
}

TEST_F(TaskTableWidgetTest, PagerButtonsThatMustDoNothingAndScrollingToTheTop)
{
    // Much lower than the fixture's 1300, so that a full page does not fit and the scroll bar has
    // a range to move in.
    table->resize(1000, 400);
    table->setData(rows(20));
    for (const char* name : {"btnPageFirst", "btnPageLast", "btnPageNext", "btnPageFinally"}) {
        button(name)->click();
        EXPECT_EQ(table->currentPage(), 1) << name;
    }
    table->setData(rows(60));
    button("btnPageFirst")->click();
    button("btnPageLast")->click();
    EXPECT_EQ(table->currentPage(), 1);

    expectPageMovesScrollToTop(table.get(), view(), [this] { return table->currentPage(); });
    QScrollBar* bar = view()->verticalScrollBar();
    // Page 3 is the last one of 60 rows, so next and last have nowhere to go.
    table->setCurrentPage(3);
    table->refresh();
    for (const char* name : {"btnPageNext", "btnPageFinally"}) {
        // The bar starts at the bottom because a click that changes no page must not scroll to the
        // top either.
        bar->setValue(bar->maximum());
        button(name)->click();
        EXPECT_EQ(table->currentPage(), 3) << name;
        EXPECT_EQ(bar->value(), bar->maximum()) << name;
    }
}

TEST_F(TaskTableWidgetTest, HeaderSectionZeroChecksAllShownRows)
{
    // 23 rows leave t20 to t22 on page 2; checking all must report these three and not the 20 ids
    // of page 1.
    table->setData(rows(23));
    button("btnPageNext")->click();
    QSignalSpy spy(table.get(), &TableWidget::sglCheckedAll);
    auto* header = qobject_cast<HorizontalHeaderView*>(view()->horizontalHeader());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->height(), 60);

    pressHeader(0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toStringList(), QStringList({"t20", "t21", "t22"}));
    EXPECT_TRUE(spy[0][1].toBool());
    EXPECT_TRUE(header->isCheckAll());

    // Sections other than 0 do not report a check-all.
    pressHeader(1);
    pressHeader(2);
    EXPECT_EQ(spy.count(), 1);

    // New data does not reset the header, so it is still checked and the next press turns it off:
    // the second signal carries false.
    table->setData(rows(3));
    EXPECT_TRUE(header->isCheckAll());
    pressHeader(0);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[1][0].toStringList(), QStringList({"t0", "t1", "t2"}));
    EXPECT_FALSE(spy[1][1].toBool());

    pressHeader(0);
    // The press just before switched the header on and sent the third signal; clearing it from
    // code sends none.
    table->clearCheckAll();
    EXPECT_FALSE(header->isCheckAll());
    EXPECT_EQ(spy.count(), 3);

    // A section 0 without a check box toggles all the same.
    TableWidget plain(columns(3, false), nullptr);
    plain.resize(800, 600);
    plain.show();
    plain.setData(rows(2));
    QSignalSpy plainSpy(&plain, &TableWidget::sglCheckedAll);
    QHeaderView* plainHeader = plain.findChild<QTableView*>()->horizontalHeader();
    QTest::mouseClick(plainHeader->viewport(), Qt::LeftButton, {}, QPoint(5, 20));
    ASSERT_EQ(plainSpy.count(), 1);
    EXPECT_EQ(plainSpy[0][0].toStringList(), QStringList({"t0", "t1"}));
}

TEST_F(TaskTableWidgetTest, CheckedIdsSkipHiddenRows)
{
    table->setData(rows(20, true));
    EXPECT_EQ(table->checkedIds().size(), 20);
    TableWidget::Rows some = rows(5);
    some[1][0].checked = true;
    some[3][0].checked = true;
    // Rows 5 to 19 are now hidden but still hold checked items from the first call. Without
    // skipping them, checkedIds would also return t5 to t19.
    table->setData(some);
    EXPECT_EQ(table->checkedIds(), QStringList({"t1", "t3"}));
    EXPECT_TRUE(table->itemAt(10, 0).checked); // the hidden row keeps its old item
}

TEST_F(TaskTableWidgetTest, CellClicksReportModelRowAndColumn)
{
    table->setData(rows(21));
    button("btnPageNext")->click();
    QSignalSpy spy(table.get(), &TableWidget::sglMouseClicked);
    const QRect rect = view()->visualRect(view()->model()->index(0, 1));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the row on the page, 0 and not 20, which is also what itemAt expects.
    EXPECT_EQ(spy[0][0].toInt(), 0);
    EXPECT_EQ(spy[0][1].toInt(), 1);
    EXPECT_EQ(table->itemAt(0, 1).text, "Camera20");

    // The cell's animation widget lies over the cell and lets the click through.
    QApplication::processEvents();
    // If the widget did not lie over the cell, the next click would prove nothing about letting it
    // through.
    ASSERT_EQ(cell(0, 1)->geometry().center(), rect.center());
    QTest::mouseClick(cell(0, 1), Qt::LeftButton, {}, cell(0, 1)->rect().center());
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[1][1].toInt(), 1);
}

TEST_F(TaskTableWidgetTest, LoadingAnimatesAndStatusTipsFollowTheItems)
{
    TableWidget::Rows data = rows(2);
    data[0][1].kind = TableWidget::Loading;
    data[1][1].kind = TableWidget::Status;
    // A status tip is shown only with this flag; the item in column 2 below has a text but no
    // flag, and its tool tip stays empty.
    data[1][1].hasTip = true;
    data[1][1].tip = QStringLiteral("场景缺少贴图");
    data[0][2].kind = TableWidget::Status;
    data[0][2].tip = QStringLiteral("不显示");
    table->setData(data);
    EXPECT_TRUE(cell(0, 1)->isRunning());
    EXPECT_FALSE(cell(1, 1)->isRunning());
    EXPECT_EQ(cell(1, 1)->toolTip(), "场景缺少贴图");
    EXPECT_EQ(cell(0, 2)->toolTip(), "");

    // Plain items must undo what the earlier ones left behind, both the running animation and the
    // tip.
    table->setData(rows(2));
    EXPECT_FALSE(cell(0, 1)->isRunning());
    EXPECT_EQ(cell(1, 1)->toolTip(), "");
    EXPECT_EQ(cell(0, 0)->toolTip(), "");
}

// A scene name wider than its column is painted cut with "…": the cell's tool
// tip holds it whole; a short one has none.
TEST_F(TaskTableWidgetTest, ANameWiderThanItsColumnIsWholeInTheToolTip)
{
    TableWidget::Rows data = rows(2);
    const QString longName =
        QStringLiteral("客户项目_二期_售楼处室内全景_日景_最终确认版本_第十二次修改_高精度_备份_再备份.max");
    // No hasTip is set here, so the tool tip can only come from the text being too wide.
    data[1][0].text = longName;
    table->setData(data);
    EXPECT_EQ(cell(1, 0)->toolTip(), longName);
    EXPECT_EQ(cell(0, 0)->toolTip(), "");
}

TEST_F(TaskTableWidgetTest, FreeColumnsShareTheRest)
{
    TableWidget five(columns(5), nullptr);
    five.setFixedColumnWidth(3, 100);
    five.setFixedColumnWidth(4, 120);
    QTableView* fiveView = five.findChild<QTableView*>();
    fiveView->verticalScrollBar()->resize(8, 100);
    five.resize(1000, 600);
    five.show();
    // The widths expected below rest on the view being exactly this wide.
    ASSERT_EQ(fiveView->width(), 1000);
    // The fixed columns take 220 of 1000, which leaves 780. Three columns of 254 use 762 of it,
    // and the remaining 18 have room for the 8 pixel scroll bar.
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(fiveView->columnWidth(j), 254) << j;
    EXPECT_EQ(fiveView->columnWidth(3), 100);
    EXPECT_EQ(fiveView->columnWidth(4), 120);
    // Fixed also means that the user cannot drag the column to another width.
    EXPECT_EQ(fiveView->horizontalHeader()->sectionResizeMode(4), QHeaderView::Fixed);
}

TEST_F(TaskTableWidgetTest, WheelStepsArriveAsAThird)
{
    const QWheelEvent notch(QPointF(5, 5), QPointF(5, 5), QPoint(0, 5), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                            Qt::NoScrollPhase, false, Qt::MouseEventSynthesizedBySystem);
    const QWheelEvent slow = TableQScrollBar::slowed(notch);
    // 120 / 3 is 40. The pixel delta 5 / 3 is rounded to 2, not cut to 1, and the new event does
    // not keep the synthesized source.
    EXPECT_EQ(slow.angleDelta(), QPoint(0, 40));
    EXPECT_EQ(slow.pixelDelta(), QPoint(0, 2));
    EXPECT_EQ(slow.source(), Qt::MouseEventNotSynthesized);

    // Six notches move the bar about six rows, not eighteen.
    ASSERT_NE(qobject_cast<TableQScrollBar*>(view()->verticalScrollBar()), nullptr);
    // A bar of its own has a known range and step, independent of the row heights and page of the
    // table.
    TableQScrollBar standalone(nullptr);
    TableQScrollBar* bar = &standalone;
    bar->setRange(0, 50);
    bar->setPageStep(10);
    bar->setValue(0);
    for (int i = 0; i < 6; ++i) {
        QWheelEvent down(QPointF(2, 2), bar->mapToGlobal(QPoint(2, 2)), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &down);
    }
    // Six notches of 120 become 6 * 40 = 240, the way of two full notches. One step of slack
    // allows for rounding of the partial steps.
    EXPECT_GE(bar->value(), 5);
    EXPECT_LE(bar->value(), 6);
}

TEST_F(TaskTableWidgetTest, ACellWithoutARecordReadsAsADefaultItem)
{
    const Item item = table->itemAt(0, 1);
    EXPECT_EQ(item.kind, TableWidget::Empty);
    EXPECT_TRUE(item.text.isEmpty());
    EXPECT_TRUE(item.taskId.isEmpty());
    EXPECT_FALSE(item.checked);
    // A plain string in the user role is not an item, and itemAt must still answer with a default
    // one.
    view()->model()->setData(view()->model()->index(0, 0), QStringLiteral("no record"), Qt::UserRole);
    EXPECT_EQ(table->itemAt(0, 0).kind, TableWidget::Empty);
    EXPECT_EQ(table->columnCount(), 3);
}

} // namespace
} // namespace OstrickTest
