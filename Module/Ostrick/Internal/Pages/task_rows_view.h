#pragma once
// The rows a task page shows, in the view the customer is in: one task's
// detail (with the way back), else the table or the list as last chosen.
// The completed and underway pages share it; their forms name the same parts.
#include <QString>

#include <vector>

#include "TaskView/table_widget.h"
#include "TaskView/task_detail_widget.h"
#include "Widgets/theme.h"

template <class Form, class Entry, class List, class FillTable>
void showTaskRows(Form* ui, const std::vector<Entry>& shown, bool detailMode, TaskDetailWidget* detail,
                  const QString& detailTaskId, TableWidget* table, List* list, FillTable fillTable)
{
    if (detailMode) {
        detail->setTasks(shown, detailTaskId);
        ui->btnBack->show();
        ui->wb1->hide();
        ui->wb2->hide();
        ui->stackedWidget->setCurrentWidget(detail);
        return;
    }
    ui->btnBack->hide();
    ui->wb1->show();
    ui->wb2->show();
    if (theme::taskShowMode() != 0) {
        fillTable(shown);
        ui->btnShowTable->setChecked(true);
        ui->stackedWidget->setCurrentWidget(table);
    } else {
        list->setData(shown);
        ui->btnShowList->setChecked(true);
        ui->stackedWidget->setCurrentWidget(list);
    }
}
