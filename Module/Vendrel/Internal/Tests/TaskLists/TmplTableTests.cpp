// The table template: rows built only when their count changes, check boxes
// and the header's check-all box, the row tints of the delegate, the shared
// width of an unfixed column, and the list template's item heights.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "Support/Wait.h"
#include "TmplTable.h"

namespace {

using Row = std::shared_ptr<QString>;
using Table = TmplTable<Row>;

// A cell that shows its row's text. Tests compare the widget pointer to see whether a cell was
// kept, and its text to see whether new data reached it.
class TextCell : public QLabel, public Table::Cell {
public:
    void SetData(const Row& row) override { setText(*row); }
};

// A list item whose height the test sets.
class Card : public QLabel {
public:
    explicit Card(QWidget* parent)
        : QLabel(parent)
    {
    }
    void SetData(const Row& row) { setText(*row); }
};

QList<Row> Rows(int count)
{
    QList<Row> rows;
    for (int i = 0; i < count; ++i)
        rows << std::make_shared<QString>(QString("row %1").arg(i));
    return rows;
}

// The table puts its check boxes in column 0, so "name" is column 1 and "state" column 2. Width 0
// leaves "name" unfixed, and it takes the space the other columns leave.
std::unique_ptr<Table> NewTable(int fixedWidth = 100)
{
    const QList<std::shared_ptr<TmplTableHeaderItem>> columns = {
        std::make_shared<TmplTableHeaderItem>(
            "name", [] { return new TextCell(); }, 0, 14, Qt::AlignLeft),
        std::make_shared<TmplTableHeaderItem>(
            "state", [] { return new TextCell(); }, fixedWidth, 14, Qt::AlignHCenter),
    };
    return std::make_unique<Table>(columns, nullptr, 42, 30);
}

// Null when the row's box has been removed.
QCheckBox* Box(Table& table, int row)
{
    return qobject_cast<QCheckBox*>(table.cellWidget(row, 0));
}

TEST(TmplTable, TheSameCountKeepsWidgetsAndBoxes)
{
    auto table = NewTable();
    // Counts the announcements over the whole test, so the later expectations are running totals.
    QSignalSpy changed(table->SignalEmitter(), &TmplTableSignalEmitter::SglCheckStateChanged);
    table->SetData(Rows(3), {1, 7});
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->rowHeight(2), 30);
    EXPECT_EQ(table->horizontalHeader()->height(), 42);
    QWidget* cell = table->cellWidget(1, 1);
    QCheckBox* box = Box(*table, 1);
    EXPECT_TRUE(box->isChecked()) << "index 7 lies past the end and changes nothing";
    EXPECT_EQ(changed.count(), 1);

    // Three new row objects, the same count: the widgets have to stay the same objects while their
    // contents change, and the empty check list has to untick row 1.
    auto next = Rows(3);
    *next[1] = "renamed";
    table->SetData(next, {});
    EXPECT_EQ(table->cellWidget(1, 1), cell);
    EXPECT_EQ(Box(*table, 1), box);
    EXPECT_EQ(static_cast<QLabel*>(cell)->text(), "renamed");
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(table->CheckedRows().isEmpty());

    // With each of the three rows checked, the header's box follows without being clicked.
    table->SetData(Rows(3), {0, 1, 2});
    EXPECT_TRUE(table->Header()->IsChecked());
    EXPECT_EQ(table->CheckedRows().size(), 3);

    table->SetData({}, {});
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_FALSE(table->Header()->IsChecked());
    // Four SetData calls gave four announcements. The third ticked three boxes and still added
    // only one.
    EXPECT_EQ(changed.count(), 4);
}

TEST(TmplTable, ARemovedBoxIsSkippedAndTheHeaderBoxChecksAll)
{
    auto table = NewTable();
    QSignalSpy changed(table->SignalEmitter(), &TmplTableSignalEmitter::SglCheckStateChanged);
    // The signal stands in for a click on the header's check-all box.
    emit table->Header()->SglChecked(true);
    EXPECT_EQ(changed.count(), 1) << "an empty table still announces";

    table->SetData(Rows(3), {});
    table->RemoveCheckBox(2, true);
    // The removed box is deleted later through the event queue; without this flush the cell could
    // still hold it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(table->cellWidget(2, 0), nullptr);
    Box(*table, 0)->click();
    EXPECT_FALSE(table->Header()->IsChecked());
    // Rows 0 and 1 are now checked and row 2 has no box, so two checked rows out of three count as
    // all.
    Box(*table, 1)->click();
    EXPECT_TRUE(table->Header()->IsChecked()) << "the row without a box does not count";
    EXPECT_EQ(table->CheckedRows().size(), 2);

    emit table->Header()->SglChecked(false);
    EXPECT_TRUE(table->CheckedRows().isEmpty());
    // False puts the box back, on a row that had lost it.
    table->RemoveCheckBox(2, false);
    EXPECT_NE(Box(*table, 2), nullptr);
}

TEST(TmplTable, HoverAndCurrentRowsAreTinted)
{
    auto table = NewTable();
    table->resize(400, 200);
    table->SetData(Rows(3), {});
    table->show();
    EXPECT_EQ(table->Delegate()->HoverRow(), -1);
    EXPECT_EQ(table->Delegate()->CurrentRow(), -1);
    // Stands in for the mouse entering row 2, so the test does not depend on where the pointer
    // really is.
    emit table->SglEnteredRowChanged(2);
    table->setCurrentCell(0, 1);
    EXPECT_EQ(table->Delegate()->HoverRow(), 2);
    EXPECT_EQ(table->Delegate()->CurrentRow(), 0);

    // Row 1 untinted, row 0 current, row 2 hovered; 5 px in from the left
    // of column 1, above each row's separator.
    for (int r = 0; r < 3; ++r)
        for (int c = 1; c < 3; ++c)
            table->cellWidget(r, c)->hide();
    const QImage image = table->viewport()->grab().toImage();
    const int x = table->columnViewportPosition(1) + 5;
    EXPECT_EQ(QColor(image.pixel(x, table->rowViewportPosition(0) + 10)), QColor("#DBF1EB"));
    EXPECT_EQ(QColor(image.pixel(x, table->rowViewportPosition(2) + 10)), QColor("#EDF8F5"));
    EXPECT_NE(QColor(image.pixel(x, table->rowViewportPosition(1) + 10)), QColor("#EDF8F5"));
    // Rows are 30 px high, so offset 29 is the last pixel line of the row, where the separator is
    // drawn.
    EXPECT_EQ(QColor(image.pixel(x, table->rowViewportPosition(1) + 29)), QColor("#F1F4FB"));

    emit table->SglEnteredRowChanged(0);
    EXPECT_EQ(table->Delegate()->HoverRow(), 0);
    // A new grab is needed, as the first image was taken before the hover moved to row 0.
    const QImage both = table->viewport()->grab().toImage();
    EXPECT_EQ(QColor(both.pixel(x, table->rowViewportPosition(0) + 10)), QColor("#DBF1EB")) << "current wins";
}

TEST(TmplTable, AnUnfixedColumnTakesTheRestAndCanBeDraggedLater)
{
    auto table = NewTable(120);
    table->SetData(Rows(2), {});
    table->resize(500, 200);
    table->show();
    QApplication::processEvents();
    EXPECT_EQ(table->columnWidth(0), 40);
    EXPECT_EQ(table->columnWidth(2), 120);
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    // Of 500 px, 40 go to the boxes and 120 to the fixed column, which leaves about 340. The loose
    // bound allows for the frame.
    EXPECT_GT(table->columnWidth(1), 200);
    // Qt does not let the user drag a stretched section, so the table switches the mode once the
    // layout has settled. That happens after a delay, hence the wait.
    EXPECT_TRUE(
        TestKit::WaitFor([&] { return table->horizontalHeader()->sectionResizeMode(1) == QHeaderView::Interactive; }));
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(2), QHeaderView::Fixed);
}

// Qt's least section width follows the font's widest glyph, over 50 px in a
// CJK font: the narrow fixed columns (a 20 px arrow, 40 px counts) keep their
// given widths all the same, and the shared column takes only the rest, so
// the table needs no sideways scrolling.
TEST(TmplTable, NarrowFixedColumnsKeepTheirWidthsAndTheTableDoesNotScrollSideways)
{
    const QList<std::shared_ptr<TmplTableHeaderItem>> columns = {
        std::make_shared<TmplTableHeaderItem>(
            "", [] { return new TextCell(); }, 20, 14, Qt::AlignLeft),
        std::make_shared<TmplTableHeaderItem>(
            "name", [] { return new TextCell(); }, 0, 14, Qt::AlignLeft),
        std::make_shared<TmplTableHeaderItem>(
            "n", [] { return new TextCell(); }, 40, 11, Qt::AlignHCenter),
        std::make_shared<TmplTableHeaderItem>(
            "m", [] { return new TextCell(); }, 40, 11, Qt::AlignHCenter),
    };
    Table table(columns, nullptr, 42, 30);
    table.SetData(Rows(2), {});
    table.resize(400, 200);
    table.show();
    QApplication::processEvents();
    EXPECT_EQ(table.columnWidth(1), 20);
    EXPECT_EQ(table.columnWidth(3), 40);
    EXPECT_EQ(table.columnWidth(4), 40);
    // The box column and the three fixed ones: 140 px. The rest is measured against the viewport,
    // which can be narrower than the 400 px table.
    const int fixed = 40 + 20 + 40 + 40;
    EXPECT_EQ(table.columnWidth(2), table.viewport()->width() - fixed);
    EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0);
}

TEST(TmplList, ItemHeightsFollowTheirWidgetsAndTheSameCountKeepsThem)
{
    TmplList<Card, Row> list(nullptr);
    list.resize(300, 400);
    list.show();
    // Attached before the first SetData, so it also sees whether filling the list changes the
    // current row aloud.
    QSignalSpy current(&list, &QListWidget::currentRowChanged);
    list.SetData(Rows(2), 1);
    ASSERT_EQ(list.ItemWidgets().size(), 2);
    Card* first = list.ItemWidgets()[0];
    EXPECT_EQ(first->text(), "row 0");
    EXPECT_EQ(first->width(), 290);
    // The item's size hint has to follow when the widget changes its own height, otherwise the
    // list would cut it off or leave a gap.
    first->setFixedHeight(77);
    EXPECT_EQ(list.item(0)->sizeHint().height(), 77);
    list.SetData(Rows(2), 0);
    EXPECT_EQ(list.ItemWidgets()[0], first);
    EXPECT_EQ(list.currentRow(), 0);
    // The current row went to 1 and then to 0, both set by SetData, which must not report them as
    // a user's choice.
    EXPECT_EQ(current.count(), 0);
}

} // namespace
