/*
 * Fills one list row from an entry and reports clicks on it. setData copies the entry's texts,
 * picks the page of the stacked widget by kind and state, and stores the task id, the state colour
 * and the warning text for later. The button handlers read that id, while the event filter uses
 * the colour to paint the pill behind the state label and the text to open the warning dialog. The
 * two wait movies share one label, and showWaitMovie chooses between them.
 */
#include "Widgets/underway_task_widget.h"

#include <glog/logging.h>

#include <QEvent>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QTimer>

#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "Widgets/elided_text.h"
#include "Widgets/message_dialog.h"
#include "Widgets/shown_movie.h"
#include "Widgets/theme.h"
#include "Widgets/tool_tip.h"
#include "ui_underway_task_widget.h"

namespace {

QMovie* waitMovie(const QString& path, QObject* parent)
{
    auto* movie = new QMovie(path, QByteArray(), parent);
    // Decoded once at the shown size; every later turn plays the kept frames.
    movie->setScaledSize(QSize(20, 20));
    movie->setCacheMode(QMovie::CacheAll);
    movie->start();
    return movie;
}

} // namespace

UnderwayTaskWidget::UnderwayTaskWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::UnderwayTaskWidget>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("underway_task_widget"));
    // The filter lets this row paint the pill's background and see clicks on the warning mark
    // without subclassing QLabel.
    ui->labStatus->installEventFilter(this);
    ui->progressBar->setTextVisible(false);

    // The mark is in no layout; paintStatusPill places it.
    warningMark = new QLabel(this);
    warningMark->setObjectName(QStringLiteral("labWarningMark"));
    warningMark->setFixedSize(32, 32);
    warningMark->setScaledContents(true);
    warningMark->setPixmap(QPixmap(QStringLiteral(":/images/exclamation_mark.svg")));
    warningMark->hide();
    warningMark->installEventFilter(this);

    // These handlers read currentTaskId at the click, so a row filled again reports its new task.
    connect(ui->btnDetail, &QToolButton::clicked, this, [this] { emit sglOperatorDetail(currentTaskId); });
    connect(ui->btnMore, &QToolButton::clicked, this, [this] { emit sglOperatorMore(currentTaskId); });
    connect(ui->btnPreview, &QPushButton::clicked, this, [this] { emit sglRenderPreview(currentTaskId); });
    connect(ui->btnShowError, &QPushButton::clicked, this, [this] { emit sglShowErrorMessage(currentTaskId); });
    connect(ui->btnCopyOrder, &QToolButton::clicked, this, &UnderwayTaskWidget::copyOrder);
    connect(ui->checkBox, &QCheckBox::clicked, this,
            [this](bool checked) { emit sglCheckedTask(currentTaskId, checked); });

    // The leading :: selects the helper function, which the member of the same name hides here.
    waitMovie = ::waitMovie(QStringLiteral(":/gif/wait_animation.gif"), ui->labWaitAnimation);
    waitMovieWhite = ::waitMovie(QStringLiteral(":/gif/wait_animation_white.gif"), ui->labWaitAnimation);
    shownmovie::runWhileShown(waitMovie, ui->labWaitAnimation);
    shownmovie::runWhileShown(waitMovieWhite, ui->labWaitAnimation);
    shownmovie::stepOverBackdrop(waitMovie, ui->labWaitAnimation);
    shownmovie::stepOverBackdrop(waitMovieWhite, ui->labWaitAnimation);
    showWaitMovie(waitMovie);
}

UnderwayTaskWidget::~UnderwayTaskWidget() = default;

void UnderwayTaskWidget::showWaitMovie(QMovie* movie)
{
    // Only the movie on the label turns; the other keeps its frame.
    QMovie* other = movie == waitMovie ? waitMovieWhite : waitMovie;
    // setPaused(false) would set a stopped movie running, so only a paused one is resumed below,
    // and only a running one is paused here.
    if (other->state() == QMovie::Running)
        other->setPaused(true);
    if (movie->state() == QMovie::Paused)
        movie->setPaused(false);
    ui->labWaitAnimation->setMovie(movie);
}

bool UnderwayTaskWidget::isChecked() const
{
    return ui->checkBox->isChecked();
}

// Safe to call repeatedly on one row: what differs between a local submission and a service task
// is set again in either branch, so nothing of the previous kind stays visible.
void UnderwayTaskWidget::setData(const UnderwayTaskEntry& entry)
{
    const TaskEntry& task = entry.task;
    currentTaskId = QString::fromStdString(task.taskId);
    // Several tips become one text with a blank line between them, used by both the tool tip and
    // the dialog.
    warningText = task.tips.join(QStringLiteral("\n\n"));
    const StatusStyle style = entry.statusStyle();
    // Kept for paintStatusPill, which runs at the label's next paint, after the entry may be gone.
    statusColor = style.color;

    warningMark->setVisible(!task.tips.isEmpty());
    warningMark->setToolTip(warningText);

    // Scene and camera names are the user's: cut with "…" at the name block's
    // fixed width, whole in the tool tip.
    const int nameRoom = ui->wgtName->maximumWidth() - ui->verticalLayout_2->contentsMargins().left();
    elided::setText(ui->labCgFileName, QString::fromStdString(task.sceneName), nameRoom);
    const QString camera = QString::fromStdString(task.cameraName);
    // A conversion task shows its target here, so the name gets a prefix meaning "model converted
    // to".
    elided::setText(ui->labCameraName,
                    task.renderType == pb::ModelConvertMax ? QStringLiteral("模型转换至") + camera : camera, nameRoom);
    ui->labStatus->setText(style.label);
    ui->labStartTime->setText(entry.kind == 1 ? task.timeText() : QString::fromStdString(entry.upload.submitTime));
    ui->labStatusIcon->setPixmap(QPixmap(style.icon));
    ui->labStatusText->setText(style.label);
    ui->labStatusDesc->setText(style.tip);

    // Kind 1 is a task of the service and kind 0 a local submission. Only the former shows cost,
    // order number copying and details.
    const bool service = entry.kind == 1;
    if (service)
        ui->labCost->setText(QString::number(task.realtimeConsume, 'f', 2));
    ui->labOperatorMoreText->setText(service ? QStringLiteral("更多") : QStringLiteral("操作"));
    // The casts give the list a single element type; the widgets are of different classes.
    for (QWidget* widget : {static_cast<QWidget*>(ui->labCopyOrder), static_cast<QWidget*>(ui->btnCopyOrder),
                            static_cast<QWidget*>(ui->labBtnDetail), static_cast<QWidget*>(ui->btnDetail),
                            static_cast<QWidget*>(ui->labCostDesc), static_cast<QWidget*>(ui->labCost)})
        widget->setVisible(service);

    if (service) {
        // setChecked emits no clicked signal, so filling the row sends no sglCheckedTask.
        ui->checkBox->setChecked(entry.checked);
        ui->checkBox->show();
        // Only a task being rendered has the preview page; a model conversion in the same state
        // shows the wait animation, as do the other states.
        if (task.status == pb::Rendering && task.renderType != pb::ModelConvertMax) {
            ui->stackedWidget->setCurrentWidget(ui->pagePreview);
        } else {
            showWaitMovie(waitMovie);
            ui->stackedWidget->setCurrentWidget(ui->pageWaitAnimation);
        }
    } else if (entry.kind == 0) {
        // Cleared as well as hidden, or isChecked() would still report the tick of a service task
        // shown in this row before.
        ui->checkBox->setChecked(false);
        ui->checkBox->hide();
        // Waiting is tested before failed, so it wins if a style sets both; with neither set, the
        // upload's progress is shown.
        if (style.waiting) {
            showWaitMovie(waitMovieWhite);
            ui->stackedWidget->setCurrentWidget(ui->pageWaitAnimation);
        } else if (style.failed) {
            ui->stackedWidget->setCurrentWidget(ui->pageShowError);
        } else {
            ui->progressBar->setValue(entry.upload.progress);
            ui->labProgressDesc->setText(style.label);
            ui->labProgressVal->setText(QString::number(entry.upload.progress) + QStringLiteral("%"));
            ui->stackedWidget->setCurrentWidget(ui->pageProgress);
        }
    } else {
        // An unknown kind has its texts filled by now, but the check box and the page stay as the
        // previous fill left them.
        LOG(ERROR) << "任务状态错误: " << task.taskId << " " << entry.kind;
    }
}

bool UnderwayTaskWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before the label's own paint and does not consume the event, so the label
    // draws its text over the pill.
    if (watched == ui->labStatus && event->type() == QEvent::Paint) {
        paintStatusPill();
    } else if (watched == warningMark && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton && !warningText.isEmpty())
            MessageDialog::showWarning(QStringLiteral("任务预警"), warningText, QString());
    }
    return QWidget::eventFilter(watched, event);
}

void UnderwayTaskWidget::paintStatusPill()
{
    QLabel* pill = ui->labStatus;
    QPainter painter(pill);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(statusColor));
    // Half the height as radius makes the ends half circles: a pill 24 high gets a radius of 12.
    const qreal radius = pill->height() / 2.0;
    painter.drawRoundedRect(pill->rect(), radius, radius, Qt::AbsoluteSize);
    // The mark follows the layout: it sits left of the state icon.
    const QPoint iconAt = ui->labStatusIcon->mapTo(this, QPoint(0, 0));
    // Both positions are mapped to this row, the mark's parent. With widget_2 at x 100 the
    // 32-pixel mark starts at 85 and overlaps it by 17 pixels.
    warningMark->move(ui->widget_2->mapTo(this, QPoint(0, 0)).x() - 15, iconAt.y());
    // Raised so that sibling widgets do not cover it.
    warningMark->raise();
}

void UnderwayTaskWidget::copyOrder()
{
    sysutil::setClipboardText(currentTaskId);
    ToolTip::showTipAt(ui->btnCopyOrder, QStringLiteral("复制成功"));
    // No receiver: the tip closes even when the row is gone by then.
    QTimer::singleShot(OstrickTiming::Get().copyTipPause, [] { ToolTip::hideTip(); });
}
