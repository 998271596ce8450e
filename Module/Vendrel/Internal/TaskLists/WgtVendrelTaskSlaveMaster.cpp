/*
 * Fills and paints one master-task card. SetData stores the task and SlotUpdateForm writes it to
 * the labels; the latter also runs when the real-or-virtual consume setting changes, which can
 * happen before the card has a task. The badge's fill is painted by an event filter on the status
 * label. The menu button opens nothing itself but emits a controller signal.
 */
#include "WgtVendrelTaskSlaveMaster.h"

#include "ui_WgtVendrelTaskSlaveMaster.h"

#include <QColor>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include "Controller/Controller.h"
#include "Session/Session.h"

WgtVendrelTaskSlaveMaster::WgtVendrelTaskSlaveMaster(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelTaskSlaveMaster)
{
    ui->setupUi(this);
    // The filter sees the label's paint events before the label does, so the fill ends up beneath
    // the text.
    ui->labStatus->installEventFilter(this);
    auto* shadow = new QGraphicsDropShadowEffect(ui->wgtBackground);
    shadow->setOffset(2, 2);
    shadow->setColor(Qt::lightGray);
    shadow->setBlurRadius(5);
    ui->wgtBackground->setGraphicsEffect(shadow);
    connect(Controller::Instance(), &Controller::SglShowRealConsumeChanged, this,
            &WgtVendrelTaskSlaveMaster::SlotUpdateForm);
    connect(ui->btnOperate, &QToolButton::clicked, this, &WgtVendrelTaskSlaveMaster::RequestMenu);
}

WgtVendrelTaskSlaveMaster::~WgtVendrelTaskSlaveMaster()
{
    delete ui;
}

void WgtVendrelTaskSlaveMaster::SetData(const Model::TaskRender::Type& row)
{
    task = row;
    SlotUpdateForm();
}

void WgtVendrelTaskSlaveMaster::SetSelected(bool selected)
{
    // The 4 pixel margin bares the background's left edge as the selection mark; 0 covers it
    // again.
    ui->wgtBackground->layout()->setContentsMargins(selected ? 4 : 0, 0, 0, 0);
}

void WgtVendrelTaskSlaveMaster::SlotUpdateForm()
{
    if (!task)
        return;
    const bool real = Controller::Instance()->GetShowRealConsume();
    // Stays 0 when neither branch below applies. Only a positive amount is printed, with three
    // decimals: 1.5 gives 1.500, 0 gives a dash.
    float consume = 0;
    if (task->isGroup && task->group) {
        const auto& group = *task->group;
        ui->labSceneName->setText(group.sceneName);
        ui->labCameraName->setText(QString("(共%1个任务) 共%2帧").arg(group.taskCount).arg(group.totalFrames));
        consume = real ? group.realConsume : group.virtualConsume;
    } else if (task->task) {
        const auto& info = *task->task;
        ui->labSceneName->setText(QString::fromStdString(info.scene_name()));
        ui->labCameraName->setText(QString("(%1) %2").arg(QString::fromStdString(info.camera_name()),
                                                          QString::fromStdString(info.render_range())));
        consume = real ? info.consume().real() : info.consume().virtual_();
    }
    const auto style = task->StatusStyle();
    ui->labStatus->setText(style.second);
    statusColour = QColor::isValidColor(style.first) ? style.first : QString();
    // QLabel skips the repaint when its text is unchanged, so a new colour alone needs this call.
    ui->labStatus->update();
    ui->labConsume->setText(QStringLiteral("消费 ") +
                            (consume > 0 ? QString::number(consume, 'f', 3) : QStringLiteral("-")));
}

bool WgtVendrelTaskSlaveMaster::eventFilter(QObject* watched, QEvent* event)
{
    // An invalid or missing colour leaves the badge unfilled.
    if (watched == ui->labStatus && event->type() == QEvent::Paint && !statusColour.isEmpty()) {
        QPainter painter(ui->labStatus);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(statusColour));
        painter.drawRoundedRect(ui->labStatus->rect(), 8, 8);
    }
    // The painter is already destroyed here and the base returns false, so the label goes on to
    // draw its text over the fill.
    return QWidget::eventFilter(watched, event);
}

void WgtVendrelTaskSlaveMaster::RequestMenu()
{
    // A group row has no status of its own: no menu.
    if (!task || task->isGroup || !task->task)
        return;
    if (Session::Instance()->GetTaskStatusDesc(task->task->task_status()).is_completed())
        emit Controller::Instance()->SglCompletedContextMenuRequest(task);
    else
        emit Controller::Instance()->SglUnderwayContextMenuRequest(task);
}
