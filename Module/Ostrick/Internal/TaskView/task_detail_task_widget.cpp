/*
 * Fills one row of the detail page's task list and turns its clicks into signals that carry the
 * task id. setData stores the id and the pill colour; the button and the mouse handler read the id
 * later, and the event filter reads the colour at each repaint of the status label.
 */
#include "TaskView/task_detail_task_widget.h"

#include <QEvent>

#include "TaskView/status_pill.h"
#include "Widgets/elided_text.h"
#include "Widgets/theme.h"
#include "ui_task_detail_task_widget.h"

TaskDetailTaskWidget::TaskDetailTaskWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TaskDetailTaskWidget>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("task_detail_task_widget"));
    ui->labStatus->installEventFilter(this);
    connect(ui->btnMore, &QToolButton::clicked, this, [this] { emit sglMoreOperator(taskId); });
}

TaskDetailTaskWidget::~TaskDetailTaskWidget() = default;

void TaskDetailTaskWidget::setData(const Data& data)
{
    // Scene and camera names are the user's: cut with "…" at the name block's
    // fixed width, whole in the tool tip.
    const int nameRoom = ui->widget->maximumWidth() - ui->verticalLayout->contentsMargins().left();
    elided::setText(ui->labCgFileName, QString::fromStdString(data.task.sceneName), nameRoom);
    elided::setText(ui->labCameraName, data.task.cameraText(), nameRoom);
    ui->labStatus->setText(data.style.label);
    statusColor = data.style.color;
    taskId = QString::fromStdString(data.task.taskId);
    setChecked(data.checked);
    // The colour is kept outside the label, so a new colour under an unchanged text needs its own
    // repaint.
    ui->labStatus->update();
}

void TaskDetailTaskWidget::setChecked(bool checked)
{
    // A 6-px margin uncovers the stripe at the left edge; with 0 the row's content covers it.
    ui->wgtBack->layout()->setContentsMargins(checked ? 6 : 0, 0, 0, 0);
}

bool TaskDetailTaskWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The pill goes first; the base filter then lets the label draw its text over it.
    if (watched == ui->labStatus && event->type() == QEvent::Paint) {
        statusPill::paint(ui->labStatus, statusColor, 12);
    }
    return QWidget::eventFilter(watched, event);
}

void TaskDetailTaskWidget::mousePressEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    emit sglMouseClicked(taskId);
}
