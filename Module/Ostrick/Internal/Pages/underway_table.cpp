// The underway page's table mode: its columns, one row of cells per shown
// entry, and what a click on a cell does.

#include "Pages/task_table_cells.h"
#include "Pages/underway_widget.h"
#include "TaskView/table_widget.h"
#include "Widgets/theme.h"
#include "ui_underway_widget.h"

namespace {

using Item = TableWidget::DataForItem;
using Kind = TableWidget::ItemKind;

// The default argument makes an empty text, so kinds without a caption, such as Loading and Empty,
// are built from the kind alone.
Item cell(Kind kind, const QString& text = {})
{
    Item item;
    item.kind = kind;
    item.text = text;
    return item;
}

Item centred(const QString& text, const QString& color = {})
{
    Item item = cell(TableWidget::Text, text);
    item.centered = true;
    item.color = color;
    return item;
}

Item iconCell(const QString& text, const QString& icon)
{
    Item item = cell(TableWidget::IconText, text);
    item.icon = icon;
    return item;
}

// Column 4: the wait animation, the error button, the preview button or the
// progress of a local submission.
Item progressCell(const UnderwayTaskEntry& entry, const StatusStyle& style)
{
    // The order of the tests decides the cell: waiting wins over failed, and both win over the
    // kind of entry. A service task that has failed therefore shows the error button even if its
    // status would also allow a preview.
    if (style.waiting)
        return cell(TableWidget::Loading);
    if (style.failed)
        return cell(TableWidget::Button, QStringLiteral("查看错误"));
    // A service task gets the preview button only while it is rendering and is not a model
    // conversion; in its other states that get this far it shows the animation. Local submissions
    // fall through to the progress bar, since they alone take their value from the upload report.
    if (entry.kind == 1) {
        if (entry.task.status == pb::Rendering && entry.task.renderType != pb::ModelConvertMax)
            return cell(TableWidget::Button, QStringLiteral("预览"));
        return cell(TableWidget::Loading);
    }
    Item item = cell(TableWidget::Progress, style.tip);
    item.progress = entry.upload.progress;
    return item;
}

} // namespace

void UnderwayWidget::createTable()
{
    const QList<TableWidget::HeaderItem> headers = {
        {QStringLiteral("文件名"), 0, true},
        {QStringLiteral("相机名"), 0, false},
        {QStringLiteral("状态"), 0, false},
        {QStringLiteral("开始时间"), 1, false},
        {QStringLiteral("进度"), 1, false},
        {QStringLiteral("实时计费(R币)"), 1, false},
        {QString(), 1, false},
        {QStringLiteral("操作"), 1, false},
        {QString(), 1, false},
    };
    table = new TableWidget(headers, ui->stackedWidget);
    // The widths belong to columns 2 to 8, so the index is shifted by two: column 2 takes
    // widths[0] = 120, column 5 takes widths[3] = 100 and column 8 takes widths[6] = 45. Adding or
    // removing a header means changing this array and the loop bounds together, or the loop reads
    // the wrong entry.
    const int widths[] = {120, 120, 120, 100, 45, 45, 45};
    for (int column = 2; column <= 8; ++column)
        table->setFixedColumnWidth(column, widths[column - 2]);
    connect(table, &TableWidget::sglCheckedAll, this, &UnderwayWidget::slotCheckedBatchTask);
    // With a direct connection the handler runs inside the signal's emission, so the row and
    // column are looked up before control returns to the table.
    connect(
        table, &TableWidget::sglMouseClicked, table, [this](int row, int col) { onTableClicked(row, col); },
        Qt::DirectConnection);
}

// Builds the whole table anew from the given entries, keyed by row and then column. The column
// numbers must agree with the headers in createTable and with the cases in onTableClicked.
void UnderwayWidget::fillTable(const std::vector<UnderwayTaskEntry>& entries)
{
    QMap<int, QMap<int, Item>> rows;
    for (size_t i = 0; i < entries.size(); ++i) {
        const UnderwayTaskEntry& entry = entries[i];
        const TaskEntry& task = entry.task;
        const StatusStyle style = entry.statusStyle();
        const bool service = entry.kind == 1;
        const QString scene = QString::fromStdString(task.sceneName);
        const QString camera = QString::fromStdString(task.cameraName);
        QMap<int, Item>& row = rows[static_cast<int>(i)];

        // Only service rows get a check box. The task id is stored in the cell of column 0 for
        // both kinds.
        row[0] = cell(service ? TableWidget::CheckText : TableWidget::Text, scene);
        row[0].checked = service && entry.checked;
        row[0].taskId = QString::fromStdString(task.taskId);
        row[1] =
            cell(TableWidget::Text,
                 service && task.renderType == pb::ModelConvertMax ? QStringLiteral("模型转换至") + camera : camera);
        row[2] = cell(TableWidget::Status, style.label);
        row[2].color = style.color;
        if (service && !task.tips.isEmpty()) {
            row[2].hasTip = true;
            row[2].tip = task.tips.join(QStringLiteral("\n\n"));
        }
        row[3] = centred(service ? task.timeText() : QString::fromStdString(entry.upload.submitTime));
        row[4] = progressCell(entry, style);
        // Two decimals are kept, so 12.5 shows as "12.50"; a local submission has no running
        // charge and shows dashes.
        row[5] = centred(service ? QString::number(task.realtimeConsume, 'f', 2) : QStringLiteral("---"),
                         QStringLiteral("#3FA3FF"));
        // Local rows leave columns 6 and 7 Empty, and onTableClicked tests for that kind, so a
        // click there does nothing.
        row[6] = service ? iconCell(QStringLiteral("详情"), theme::detailIcon()) : cell(TableWidget::Empty);
        row[7] = service ? iconCell(QStringLiteral("单号"), theme::copyOrderIcon()) : cell(TableWidget::Empty);
        row[8] = iconCell(service ? QStringLiteral("更多") : QStringLiteral("操作"), theme::moreIcon());
    }
    table->setData(rows);
}

void UnderwayWidget::onTableClicked(int row, int col)
{
    // The item is a copy, so the tests below don't depend on what the handlers do to the table's
    // data.
    const Item item = table->itemAt(row, col);
    const QString taskId = table->taskIdAt(row);
    // A click that the shared handler reports as handled ends here; the switch sees just the rest.
    if (taskTableCells::clickShared(item, col,
                                    [this](const QString& id, bool checked) { slotCheckedTask(id, checked); }))
        return;
    switch (col) {
    case 4:
        // The two buttons of this column are told apart by their caption, so these strings must
        // stay equal to those in progressCell; changing one side alone leaves a button that does
        // nothing.
        if (item.kind == TableWidget::Button && item.text == QStringLiteral("预览"))
            shotRenderPreview(taskId);
        else if (item.kind == TableWidget::Button && item.text == QStringLiteral("查看错误"))
            slotShowTaskErrorMessage(taskId);
        break;
    case 6:
        if (item.kind != TableWidget::Empty)
            showDetail(taskId);
        break;
    case 7:
        if (item.kind != TableWidget::Empty)
            taskTableCells::copyTaskId(taskId);
        break;
    case 8:
        slotOperatorMenu(taskId);
        break;
    default:
        break;
    }
}
