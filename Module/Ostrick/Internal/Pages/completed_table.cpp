// CompletedWidget: the twelve columns of its table, the cells of one
// completed task and what a click on a cell does.

#include "Pages/completed_widget.h"
#include "Pages/task_table_cells.h"
#include "TaskView/table_widget.h"
#include "Widgets/theme.h"
#include "ui_completed_widget.h"

namespace {

using Item = TableWidget::DataForItem;

Item textItem(const QString& text, bool centered, const QString& color = QString())
{
    Item item;
    item.kind = TableWidget::Text;
    item.text = text;
    item.centered = centered;
    item.color = color;
    return item;
}

Item statusItem(const StatusStyle& style)
{
    Item item;
    item.kind = TableWidget::Status;
    item.text = style.label;
    item.color = style.color;
    return item;
}

Item iconItem(const QString& text, const QString& icon)
{
    Item item;
    item.kind = TableWidget::IconText;
    item.text = text;
    item.color = QStringLiteral("#A3ABC0");
    item.icon = icon;
    item.centered = true;
    return item;
}

Item buttonItem(const QString& text)
{
    Item item;
    item.kind = TableWidget::Button;
    item.text = text;
    item.centered = true;
    return item;
}

// Column 6: the download action, or where the download stands.
Item downloadItem(const CompletedTaskEntry& entry)
{
    // Returned unchanged for a failed task that was not downloaded and for a state not listed
    // below, so those cells offer no button.
    Item item;
    switch (entry.downloadState) {
    case ResultDownload::NotDownloaded:
        // The button texts in this function are also what slotTableClicked compares with to choose
        // the action; a text changed here must be changed there too.
        return entry.task.isFailed() ? item : buttonItem(QStringLiteral("立即下载"));
    case ResultDownload::Started: {
        const StatusStyle style = entry.download.statusStyle();
        // The order matters: a waiting download shows the loading cell whatever its other flags
        // say, and only one that is neither waiting nor failed shows its progress.
        if (style.waiting) {
            item.kind = TableWidget::Loading;
            return item;
        }
        if (style.failed)
            return buttonItem(QStringLiteral("重新下载"));
        item.kind = TableWidget::Progress;
        item.progress = entry.download.progress;
        item.text = style.tip;
        item.centered = true;
        return item;
    }
    case ResultDownload::Downloaded:
        return buttonItem(QStringLiteral("打开文件夹"));
    default:
        return item;
    }
}

// The indexes 0 to 11 must agree with the order of the headers in createTable and with the case
// numbers in slotTableClicked.
TableWidget::RowItems rowOf(const CompletedTaskEntry& entry)
{
    const TaskEntry& task = entry.task;
    TableWidget::RowItems row;
    Item name;
    name.kind = TableWidget::CheckText;
    name.checked = entry.checked;
    name.text = QString::fromStdString(task.sceneName);
    // The only cell of the row given the task id; a click in any column gets the id from the table
    // through taskIdAt.
    name.taskId = QString::fromStdString(task.taskId);
    row[0] = name;
    row[1] = textItem(task.cameraText(), false);
    Item status = statusItem(task.statusStyle());
    // Several tips are joined with an empty line between them; without tips the cell keeps its
    // default tip settings.
    if (!task.tips.isEmpty()) {
        status.hasTip = true;
        status.tip = task.tips.join(QStringLiteral("\n\n"));
    }
    row[2] = status;
    row[3] = textItem(task.timeText(), true);
    row[4] = textItem(TaskEntry::timeTextOf(task.completedAt), true);
    row[5] = statusItem(entry.statusStyle());
    row[6] = downloadItem(entry);
    row[7] = textItem(task.costText(), true, QStringLiteral("#3FA3FF"));
    row[8] = textItem(task.realCostText(), true, QStringLiteral("#5FBB73"));
    row[9] = iconItem(QStringLiteral("详情"), theme::detailIcon());
    row[10] = iconItem(QStringLiteral("单号"), theme::copyOrderIcon());
    row[11] = iconItem(QStringLiteral("更多"), theme::moreIcon());
    return row;
}

} // namespace

void CompletedWidget::createTable()
{
    // A header's position in this list is its column number. Columns 9 to 11 hold the three icon
    // cells, and only the middle one has a title, so it stands for all three.
    const QList<TableWidget::HeaderItem> headers = {
        {QStringLiteral("文件名"), 0, true},    {QStringLiteral("相机名"), 0, false},
        {QStringLiteral("状态"), 0, false},     {QStringLiteral("开始时间"), 1, false},
        {QStringLiteral("结束时间"), 1, false}, {QStringLiteral("下载状态"), 0, false},
        {QStringLiteral("进度"), 1, false},     {QStringLiteral("扣费(R币)"), 1, false},
        {QStringLiteral("成本(元)"), 1, false}, {QString(), 1, false},
        {QStringLiteral("操作"), 1, false},     {QString(), 1, false},
    };
    table = new TableWidget(headers, ui->stackedWidget);
    // Pairs of column and width. Columns 0 and 1, the file and camera names, are not listed and
    // get no fixed width here.
    const std::pair<int, int> widths[] = {{2, 100}, {3, 120}, {4, 120}, {5, 80},  {6, 120},
                                          {7, 70},  {8, 0},   {9, 45},  {10, 45}, {11, 45}};
    for (const auto& [column, width] : widths)
        table->setFixedColumnWidth(column, width);
    connect(table, &TableWidget::sglCheckedAll, this, &CompletedWidget::slotCheckedBatchTask);
    connect(table, &TableWidget::sglMouseClicked, this, &CompletedWidget::slotTableClicked);
}

void CompletedWidget::fillTable(const std::vector<CompletedTaskEntry>& shown)
{
    TableWidget::Rows rows;
    // The row number is the entry's position in shown, so the order of the table is the order the
    // caller passes in.
    for (size_t i = 0; i < shown.size(); ++i)
        rows[static_cast<int>(i)] = rowOf(shown[i]);
    table->setData(rows);
}

void CompletedWidget::slotTableClicked(int row, int col)
{
    // The action is decided from the cell as the table holds it, not from the task entry.
    const Item item = table->itemAt(row, col);
    const QString taskId = table->taskIdAt(row);
    // The shared handler comes first. When it returns true the click is dealt with and the column
    // switch is skipped; a changed check mark reaches slotCheckedTask through the lambda.
    if (taskTableCells::clickShared(item, col,
                                    [this](const QString& id, bool checked) { slotCheckedTask(id, checked); }))
        return;
    switch (col) {
    case 6:
        // While a download waits or shows progress the cell is no button, and a click on it does
        // nothing.
        if (item.kind != TableWidget::Button)
            break;
        // The second argument tells a first download (false) from a repeat after a failure (true).
        if (item.text == QStringLiteral("立即下载"))
            slotDownloadTask(taskId, false);
        else if (item.text == QStringLiteral("重新下载"))
            slotDownloadTask(taskId, true);
        else if (item.text == QStringLiteral("打开文件夹"))
            openResultDir(taskId);
        break;
    case 9:
        showDetail(taskId);
        break;
    case 10:
        taskTableCells::copyTaskId(taskId);
        break;
    case 11:
        showMoreMenu(taskId);
        break;
    // The remaining columns have no action of their own.
    default:
        break;
    }
}
