#pragma once
// The detail mode of the two task pages: on the left the owner's tasks in a
// paged list with the checked task marked, on the right a card with every
// field of the checked task (or "任务还在提交中..." for a local submission the
// service does not know yet). It holds no task data of its own: the owner
// calls setTasks on each of its refreshes and reacts to the two signals.
// GUI thread only.
#include <QWidget>
#include <memory>
#include <vector>

#include "Logic/completed_task_entry.h"
#include "TaskView/list_widget.h"
#include "TaskView/task_detail_task_widget.h"
#include "application/task_entry.h"

namespace Ui {
class TaskDetailWidget;
}

class TaskDetailWidget : public QWidget {
    Q_OBJECT

public:
    using TaskList = ListWidget<TaskDetailTaskWidget, TaskDetailTaskWidget::Data>;

    explicit TaskDetailWidget(QWidget* parent = nullptr);
    ~TaskDetailWidget() override;

    // Lists the tasks in the given order and, when the checked id is among
    // them, marks its row and shows it on the card; otherwise the card keeps
    // what it showed.
    void setTasks(const std::vector<CompletedTaskEntry>& tasks, const QString& checkedId);
    void setTasks(const std::vector<UnderwayTaskEntry>& tasks, const QString& checkedId);
    // Fills the card; `submitting` shows only the submitting note.
    void setDetail(const TaskEntry& task, bool submitting);

    TaskList* taskList() const { return list; }

signals:
    void sglMoreOperator(QString taskId);
    void sglChangeCheckedTask(QString taskId);

private:
    void copyOrder();
    void showCostRule();
    void openSavePath();
    void alignValues();

    std::unique_ptr<Ui::TaskDetailWidget> ui;
    TaskList* list;
    // The reply's path; the label may show it broken into lines.
    QString savePath;
};
