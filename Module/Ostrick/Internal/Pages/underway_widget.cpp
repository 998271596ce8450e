/*
 * Keeps two lists of entries, the service's tasks and the local submissions, and redraws the page
 * from copies of them. Changes to the lists or to the view state end in sglRefresh, whose queued
 * connection brings them to slotRefresh on the page's thread, where the search is applied and the
 * rows go to the table, the list or the detail view. The mutex in the shared guard protects the
 * lists, and it is not recursive, so code holding it must not call another method that locks it.
 * Check marks are kept in the service entries and carried over by task id when a new sync replaces
 * them.
 */
#include "Pages/underway_widget.h"

#include <algorithm>
#include <map>

#include <glog/logging.h>

#include <QCursor>
#include <QEvent>
#include <QWidgetAction>

#include "Common/sysutil.h"
#include "Pages/task_rows_view.h"
#include "TaskView/list_widget.h"
#include "TaskView/table_widget.h"
#include "TaskView/task_detail_widget.h"
#include "Widgets/clone_task_dialog.h"
#include "Widgets/context_menu.h"
#include "Widgets/download_source_file.h"
#include "Widgets/email_send_dialog.h"
#include "Widgets/null_task_widget.h"
#include "Widgets/render_preview_dialog.h"
#include "Widgets/theme.h"
#include "Widgets/underway_task_widget.h"
#include "ui_underway_widget.h"

UnderwayWidget::UnderwayWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::UnderwayWidget>())
    , guard(std::make_shared<Guard>())
{
    guard->page = this;
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("underway_widget"));

    // Needs setupUi to have run, because the table is created as a child of the stacked widget.
    createTable();
    ui->stackedWidget->addWidget(table);

    list = new List(ui->stackedWidget);
    for (UnderwayTaskWidget* row : list->rows()) {
        connect(row, &UnderwayTaskWidget::sglCheckedTask, this, &UnderwayWidget::slotCheckedTask);
        connect(row, &UnderwayTaskWidget::sglOperatorMore, this, &UnderwayWidget::slotOperatorMenu);
        connect(row, &UnderwayTaskWidget::sglOperatorDetail, this, &UnderwayWidget::showDetail);
        connect(row, &UnderwayTaskWidget::sglRenderPreview, this, &UnderwayWidget::shotRenderPreview);
        connect(row, &UnderwayTaskWidget::sglShowErrorMessage, this, &UnderwayWidget::slotShowTaskErrorMessage);
    }
    ui->stackedWidget->addWidget(list);

    detail = new TaskDetailWidget(ui->stackedWidget);
    // Leaving the detail view just drops the flag; the queued refresh then chooses what to show.
    connect(ui->btnBack, &QPushButton::clicked, this, [this] {
        detailShown = false;
        emit sglRefresh();
    });
    connect(detail, &TaskDetailWidget::sglMoreOperator, this, &UnderwayWidget::slotOperatorMenu);
    connect(detail, &TaskDetailWidget::sglChangeCheckedTask, this, [this](const QString& taskId) {
        // A report for the task already shown is ignored, so it doesn't queue another refresh.
        if (taskId == detailTaskId)
            return;
        detailTaskId = taskId;
        emit sglRefresh();
    });
    ui->stackedWidget->addWidget(detail);

    nullPage = new NullTaskWidget(ui->stackedWidget);
    ui->stackedWidget->addWidget(nullPage);

    connect(ui->btnShowList, &QRadioButton::clicked, this, &UnderwayWidget::slotChangeShowMode);
    connect(ui->btnShowTable, &QRadioButton::clicked, this, &UnderwayWidget::slotChangeShowMode);
    connect(ui->btnSendEmail, &QToolButton::clicked, this, &UnderwayWidget::slotBatchSendEmail);
    connect(ui->lineEditSearch, &QLineEdit::textChanged, this, &UnderwayWidget::sglRefresh);

    // The queue is essential: updateTasks, showDetail and the selection methods emit while holding
    // the page lock, and slotRefresh takes the same lock. A direct call would deadlock, and from a
    // sync thread it would also touch widgets outside the GUI thread.
    connect(this, &UnderwayWidget::sglRefresh, this, &UnderwayWidget::slotRefresh, Qt::QueuedConnection);
}

UnderwayWidget::~UnderwayWidget()
{
    // Waits for whoever holds the lock to finish with the page. The lock is released at the end of
    // this body, before the members are destroyed, and the mutex outlives the page as long as
    // someone else shares the guard.
    std::lock_guard lock(guard->mutex);
    guard->page = nullptr;
}

bool UnderwayWidget::event(QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        // The flag starts as true, so nothing is drawn until the first Show event. The event still
        // goes on to QWidget below.
        hidden = event->type() == QEvent::Hide;
        emit sglRefresh();
    }
    return QWidget::event(event);
}

void UnderwayWidget::updateTasks(const std::vector<UnderwayTaskEntry>& tasks)
{
    std::lock_guard lock(guard->mutex);
    // Remembers the check marks by task id before the list is replaced. The checked value in the
    // incoming entries is overwritten: a task known before keeps its mark, and a new one starts
    // unchecked.
    std::map<std::string, bool> selection;
    for (const UnderwayTaskEntry& entry : cloudList)
        selection[entry.task.taskId] = entry.checked;
    cloudList = tasks;
    for (UnderwayTaskEntry& entry : cloudList) {
        const auto found = selection.find(entry.task.taskId);
        entry.checked = found != selection.end() && found->second;
    }
    // Larger createAt comes first, with equal times ordered by camera name, descending: (5, "A"),
    // (7, "C"), (5, "B") becomes (7, "C"), (5, "B"), (5, "A"). Entries equal in both have no fixed
    // order.
    std::sort(cloudList.begin(), cloudList.end(), [](const UnderwayTaskEntry& a, const UnderwayTaskEntry& b) {
        if (a.task.createAt != b.task.createAt)
            return a.task.createAt > b.task.createAt;
        return a.task.cameraName > b.task.cameraName;
    });
    emit sglRefresh();
}

void UnderwayWidget::slotRefresh()
{
    // Refreshes are dropped while hidden; nothing is lost, since the Show event asks for a new one
    // and the lists keep their state.
    if (hidden)
        return;
    std::vector<UnderwayTaskEntry> cloud;
    std::vector<UnderwayTaskEntry> local;
    {
        // The lists are copied under the lock and the widgets are filled after it is released, so
        // sync and transfer threads don't wait for drawing.
        std::lock_guard lock(guard->mutex);
        cloud = cloudList;
        local = localList;
    }
    // Tested before the search is applied, so a search without matches doesn't bring up the empty
    // placeholder.
    if (cloud.empty() && local.empty()) {
        ui->btnBack->hide();
        ui->stackedWidget->setCurrentWidget(nullPage);
        return;
    }
    const std::string search = ui->lineEditSearch->text().trimmed().toStdString();
    // Local submissions come first and are not filtered. Service tasks must contain the trimmed
    // text in scene name, camera name or task id; the comparison is case-sensitive, so "ab" finds
    // "xaby" but not "AB".
    std::vector<UnderwayTaskEntry> shown = std::move(local);
    for (UnderwayTaskEntry& entry : cloud) {
        const TaskEntry& task = entry.task;
        if (search.empty() || task.sceneName.find(search) != std::string::npos ||
            task.cameraName.find(search) != std::string::npos || task.taskId.find(search) != std::string::npos)
            shown.push_back(std::move(entry));
    }
    showTaskRows(ui.get(), shown, detailShown, detail, detailTaskId, table, list,
                 [this](const std::vector<UnderwayTaskEntry>& rows) { fillTable(rows); });
}

void UnderwayWidget::slotChangeShowMode()
{
    // Mode 0 is the list and 1 the table; checkedTaskIds relies on the same numbers.
    theme::setTaskShowMode(ui->btnShowList->isChecked() ? 0 : 1);
    emit sglRefresh();
}

void UnderwayWidget::showDetail(const QString& taskId)
{
    std::lock_guard lock(guard->mutex);
    const std::string id = taskId.toStdString();
    // Only service tasks have a detail view, so the id of a local submission is logged and ignored
    // here.
    const bool known = std::any_of(cloudList.begin(), cloudList.end(),
                                   [&](const UnderwayTaskEntry& entry) { return entry.task.taskId == id; });
    if (!known) {
        LOG(ERROR) << "没有找到任务 " << id;
        return;
    }
    detailShown = true;
    detailTaskId = taskId;
    emit sglRefresh();
}

void UnderwayWidget::shotRenderPreview(const QString& taskId)
{
    RenderPreviewDialog::showPreview(taskId);
}

void UnderwayWidget::slotCheckedTask(const QString& taskId, bool checked)
{
    slotCheckedBatchTask({taskId}, checked);
}

void UnderwayWidget::slotCheckedBatchTask(const QStringList& taskIds, bool checked)
{
    std::lock_guard lock(guard->mutex);
    // Ids that match no service task are skipped, and entries not named keep their mark.
    for (UnderwayTaskEntry& entry : cloudList) {
        if (taskIds.contains(QString::fromStdString(entry.task.taskId)))
            entry.checked = checked;
    }
    emit sglRefresh();
}

QStringList UnderwayWidget::checkedTaskIds()
{
    std::lock_guard lock(guard->mutex);
    // The selection is read from the view of the current mode, not from the entries' own flags.
    return theme::taskShowMode() == 1 ? table->checkedIds() : list->checkedIds();
}

void UnderwayWidget::clearChecked()
{
    std::lock_guard lock(guard->mutex);
    for (UnderwayTaskEntry& entry : cloudList)
        entry.checked = false;
    emit sglRefresh();
    table->clearCheckAll();
}

void UnderwayWidget::slotBatchSendEmail()
{
    // The ids must be collected before clearChecked wipes the marks. The marks are cleared even if
    // nothing was selected.
    const QStringList ids = checkedTaskIds();
    if (!ids.isEmpty())
        EmailSendDialog().start(ids);
    clearChecked();
}

void UnderwayWidget::slotOperatorMenu(const QString& taskId)
{
    // The menu is built from a copy, so no lock is held while it is open and its actions can take
    // the lock themselves.
    const UnderwayTaskEntry entry = findEntry(taskId.toStdString());
    ContextMenu menu;
    const auto add = [&menu](const QString& text, std::function<void()> action) {
        QWidgetAction* entryAction = ContextMenu::addButtonAction(&menu, text);
        // With the menu as context object the connection ends with the menu. The actions capture
        // the task id by value.
        connect(entryAction, &QAction::triggered, &menu, std::move(action));
    };
    if (entry.kind == 1) {
        add(QStringLiteral("复制订单号"), [taskId] { sysutil::setClipboardText(taskId); });
        menu.addSeparator();
        add(QStringLiteral("下载源文件"), [taskId] { downloadSourceFile(taskId); });
        menu.addSeparator();
        add(QStringLiteral("发送结果到邮箱"), [taskId] { EmailSendDialog().start({taskId}); });
        add(QStringLiteral("克隆任务"), [taskId] { CloneTaskDialog(taskId).start(); });
        menu.addSeparator();
    }
    // Retry is offered only for a local submission whose upload has failed; cancel, below, is
    // offered whatever the kind.
    if (entry.kind == 0 && entry.upload.statusStyle().failed) {
        add(QStringLiteral("重新上传"), [this, taskId] { slotUploadRetry(taskId); });
        menu.addSeparator();
    }
    add(QStringLiteral("取消任务"), [this, taskId] { slotCancelTask(taskId); });
    menu.run(QCursor::pos());
}
