// A click on a cell of the task table leaves the cell as it was painted:
// the table shows no selection or focus decoration over its contents.
#include <gtest/gtest.h>

#include <QTableView>
#include <QTest>

#include "Support/Screenshot.h"
#include "TaskView/table_widget.h"
#include "task_view_test_kit.h"

namespace OstrickTest {
namespace {

class TaskTableClickPaint : public TaskViewTest {};

TEST_F(TaskTableClickPaint, AClickedCellKeepsItsBackgroundAndText)
{
    QList<TableWidget::HeaderItem> columns;
    for (int j = 0; j < 3; ++j)
        columns.append({QStringLiteral("列%1").arg(j), 0, false});
    TableWidget table(columns, nullptr);
    table.resize(900, 500);
    table.show();
    TableWidget::Rows rows;
    for (int i = 0; i < 3; ++i) {
        TableWidget::DataForItem cell;
        cell.kind = TableWidget::Text;
        cell.text = QStringLiteral("scene %1").arg(i);
        cell.taskId = QStringLiteral("t%1").arg(i);
        rows[i] = {{0, cell}, {1, cell}, {2, cell}};
    }
    table.setData(rows);
    QTableView* view = table.findChild<QTableView*>("tableView");
    ASSERT_NE(view, nullptr);

    const QRect cell = view->visualRect(view->model()->index(1, 1));
    // Right of the left-aligned text, in the cell's middle.
    const QPoint blank(cell.right() - 8, cell.center().y());
    const QImage before = TestKit::Screenshot(&table, "table_before_click", "ostrick");
    const QColor background = TestKit::PixelOf(before, &table, view->viewport(), blank);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    const QImage after = TestKit::Screenshot(&table, "table_after_click", "ostrick");
    EXPECT_EQ(TestKit::PixelOf(after, &table, view->viewport(), blank).name(), background.name())
        << "the clicked cell shows no selection fill";
    EXPECT_EQ(background.name(), QColor("#ffffff").name()) << "the table's white body shows through";
    // The text is still drawn where it was.
    const QPoint origin = view->viewport()->mapTo(&table, cell.topLeft());
    EXPECT_EQ(after.copy(QRect(origin, cell.size())), before.copy(QRect(origin, cell.size())))
        << "the cell looks as before the click";
}

} // namespace
} // namespace OstrickTest
