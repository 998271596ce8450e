// Pictures of the task views, filled, in the default and the dark skin:
// build/screenshots/ostrick/task_view_*.png.
#include <gtest/gtest.h>

#include <QMap>

#include "TaskView/completed_task_widget.h"
#include "TaskView/list_widget.h"
#include "TaskView/table_widget.h"
#include "TaskView/task_detail_widget.h"
#include "module_test_kit.h"
#include "task_view_test_kit.h"

namespace OstrickTest {
namespace {

using CompletedList = ListWidget<CompletedTaskWidget, CompletedTaskEntry>;
using TaskViewScreenshotTest = TaskViewTest;

// One entry for each way the download area shows.
std::vector<CompletedTaskEntry> everyDownloadState()
{
    // The first two rows differ only in task status. State 1 is then combined with the records 0
    // to 5, and state 2 with record 6, giving nine entries.
    const struct {
        int downloadState;
        int record;
        int status;
    } states[] = {{0, 0, 100}, {0, 0, 92},  {1, 0, 100}, {1, 1, 100}, {1, 2, 100},
                  {1, 3, 100}, {1, 4, 100}, {1, 5, 100}, {2, 6, 100}};
    std::vector<CompletedTaskEntry> entries;
    int i = 0;
    for (const auto& s : states) {
        CompletedTaskEntry e;
        e.downloadState = static_cast<ResultDownload>(s.downloadState);
        e.download.state = static_cast<transmit::DownloadState>(s.record);
        e.download.progress = 37;
        e.download.detail = "3.2MB/s";
        // The counter is raised before use, so the ids run from task1 to task9, the fifth entry is
        // the conversion, and the third, sixth and ninth are ticked.
        ++i;
        e.task = TaskViewTest::task("task" + std::to_string(i), s.status, i == 5 ? 1001 : 0);
        e.checked = i % 3 == 0;
        if (i == 2)
            e.task.tips << QStringLiteral("场景缺少贴图");
        // An overlong name shows how a row copes when the text does not fit.
        if (i == 4)
            e.task.sceneName = "客户项目_二期_售楼处室内全景_日景_最终确认版本_第十二次修改_高精度.max";
        entries.push_back(e);
    }
    return entries;
}

// Turns the same nine entries into table cells, so the table picture covers each cell kind. The
// columns 0 to 7 must line up with the eight titles in the test below.
TableWidget::Rows tableRows()
{
    TableWidget::Rows rows;
    const auto entries = everyDownloadState();
    for (int i = 0; i < int(entries.size()); ++i) {
        const TaskEntry& t = entries[size_t(i)].task;
        const StatusStyle style = t.statusStyle();
        TableWidget::RowItems& row = rows[i];
        row[0] = {TableWidget::CheckText,          {}, {}, 0, QString::fromStdString(t.sceneName), i % 2 == 0,
                  QString::fromStdString(t.taskId)};
        row[1] = {TableWidget::Text, {}, {}, 0, t.cameraText()};
        row[2] = {TableWidget::Status, style.color, {}, 0, style.label};
        // Row 1 is the second entry, the one that was given a tip, because rows count from 0 and
        // entries from 1.
        row[2].hasTip = i == 1;
        row[3] = {TableWidget::Text, {}, {}, 0, t.timeText()};
        row[3].centered = true;
        // Rows 0, 3 and 6 show the loading cell. The others show progress at twelve per row, so
        // row 8 ends at 96 and stays below 100.
        row[4] = i % 3 == 0 ? TableWidget::DataForItem{TableWidget::Loading}
                            : TableWidget::DataForItem{TableWidget::Progress, {}, {}, i * 12, QStringLiteral("下载中")};
        row[5] = {TableWidget::Text, QStringLiteral("#3FA3FF"), {}, 0, t.costText()};
        row[5].centered = true;
        row[6] = {TableWidget::IconText, {}, QStringLiteral(":/images/operator_detail.png"), 0, QStringLiteral("详情")};
        row[7] = {TableWidget::Button, {}, {}, 0, QStringLiteral("立即下载")};
    }
    return rows;
}

TaskEntry detailTask(int renderType)
{
    TaskEntry t = TaskViewTest::detailedTask("detail", 100, renderType);
    // This is 1.5 GiB in bytes, a size too large for a signed 32-bit integer when doubled but
    // exact in larger units.
    t.sourceFileSize = 1610612736;
    // The Corona values are filled in for each render type, so the three detail pictures start
    // from the same data apart from the type.
    t.renderParams.mutable_maxcoronarenderparams()->set_passlimit(300);
    t.renderParams.mutable_maxcoronarenderparams()->set_noiselevel(2.5f);
    t.renderParams.mutable_maxcoronarenderparams()->set_timelimit(1.5f);
    // For a conversion the camera name carries the target version.
    if (renderType == 1001)
        t.cameraName = "2019";
    return t;
}

TEST_F(TaskViewScreenshotTest, TaskViewsInTheDefaultAndTheDarkSkin)
{
    QMap<QString, QList<QImage>> shots;
    for (int skin : {0, 1}) {
        // The skin is stored before any view of this round is created, so each view is built with
        // it from the start.
        storeSkin(QString::number(skin));
        const QString suffix = QStringLiteral("_%1").arg(skin);

        CompletedList rows(nullptr);
        rows.resize(1000, 1200);
        rows.show();
        rows.setData(everyDownloadState());
        shots["rows"] << saveScreenshot(&rows, "task_view_completed_rows" + suffix);

        // This list is never given data, so its picture shows the empty state.
        CompletedList empty(nullptr);
        empty.resize(1000, 600);
        empty.show();
        shots["empty"] << saveScreenshot(&empty, "task_view_list_empty" + suffix);

        const QStringList titles = {"文件名", "相机名", "状态", "开始时间", "进度", "消耗R币", "", "操作"};
        QList<TableWidget::HeaderItem> header;
        for (int j = 0; j < titles.size(); ++j)
            header.append({titles[j], j > 2 ? 1 : 0, j == 0});
        TableWidget table(header, nullptr);
        // The five columns from index 3 on take 700 of the 1100 pixels, which leaves the rest to
        // the first three.
        for (int j = 3; j < titles.size(); ++j)
            table.setFixedColumnWidth(j, 140);
        table.resize(1100, 700);
        table.show();
        table.setData(tableRows());
        shots["table"] << saveSkinnedScreenshot(&table, "task_view_table" + suffix, "table_widget", skin);

        for (const auto& [renderType, name] :
             {std::pair{0, "vray"}, std::pair{1, "corona"}, std::pair{1001, "conversion"}}) {
            TaskDetailWidget detail;
            detail.resize(1100, 760);
            detail.show();
            std::vector<CompletedTaskEntry> listed = everyDownloadState();
            CompletedTaskEntry shown;
            shown.task = detailTask(renderType);
            // Placed second, the task has neighbours on both sides, and the view has to find it by
            // the id "detail" instead of taking the first entry.
            listed.insert(listed.begin() + 1, shown);
            detail.setTasks(listed, "detail");
            shots[name] << saveSkinnedScreenshot(&detail, QStringLiteral("task_view_detail_%1").arg(name) + suffix,
                                                 "task_detail_widget", skin);
        }
    }
    // Each key holds one picture per skin. Two equal ones would mean that the view ignores the
    // skin.
    for (auto it = shots.cbegin(); it != shots.cend(); ++it)
        TestKit::ExpectAllDiffer(it.value(), it.key());
}

} // namespace
} // namespace OstrickTest
