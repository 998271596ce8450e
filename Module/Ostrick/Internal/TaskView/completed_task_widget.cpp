/*
 * Shows one finished task as a card and turns clicks on it into signals that carry the task's id.
 * setData loads an entry into the form and keeps the id, the warning text and the status colour in
 * members, since the click handlers and the event filter need them later. It then picks the
 * download page to show from the entry's download state. The event filter draws the status pill,
 * places the warning icon and opens the warning text on a click. Until setData has run, the
 * signals have no task to name.
 */
#include "TaskView/completed_task_widget.h"

#include <QMouseEvent>
#include <QMovie>
#include <QTimer>

#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "TaskView/status_pill.h"
#include "Widgets/elided_text.h"
#include "Widgets/message_dialog.h"
#include "Widgets/shown_movie.h"
#include "Widgets/theme.h"
#include "Widgets/tool_tip.h"
#include "ui_completed_task_widget.h"

namespace {

// Doubles as state: the download click compares the button's text with this constant to tell a
// retry from a first download. Setting the retry text any other way would break that test.
const QString kRetry = QStringLiteral("重新下载");

} // namespace

CompletedTaskWidget::CompletedTaskWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CompletedTaskWidget>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("completed_task_widget"));
    ui->widget_4->hide();
    // The filter sees the label's paint events first, which lets it draw the pill beneath the
    // text.
    ui->labStatus->installEventFilter(this);

    // Made after the form, so it lies above the card.
    tipIcon = new QLabel(this);
    tipIcon->setObjectName(QStringLiteral("tipIcon"));
    // A QLabel has no clicked signal, so presses on the icon are caught in eventFilter.
    tipIcon->installEventFilter(this);
    tipIcon->setPixmap(QPixmap(QStringLiteral(":/images/exclamation_mark.svg")));
    // The icon is in no layout, so its size is set by hand here and its position in eventFilter.
    tipIcon->resize(32, 32);

    // The handlers read `id` at the moment of the click, so a row given new data by setData
    // reports the new task. The flag is true for "重新下载" and false for "立即下载".
    connect(ui->btnDownload, &QToolButton::clicked, this,
            [this] { emit sglNeedDownload(id, ui->btnDownload->text() == kRetry); });
    connect(ui->btnOpenDir, &QToolButton::clicked, this, [this] { emit sglOpenDir(id); });
    connect(ui->btnDetail, &QToolButton::clicked, this, [this] { emit sglShowDetail(id); });
    connect(ui->btnMore, &QToolButton::clicked, this, [this] { emit sglShowMoreMenu(id); });
    connect(ui->btnCopyOrder, &QToolButton::clicked, this, &CompletedTaskWidget::copyOrder);
    // clicked, not toggled: the setChecked call in setData does not emit it, so filling a row is
    // not reported as a choice by the user.
    connect(ui->checkBox, &QCheckBox::clicked, this, [this] { emit sglCheckedTask(id, isChecked()); });

    auto* movie = new QMovie(QStringLiteral(":/gif/wait_animation.gif"), QByteArray(), ui->labWaitAnimation);
    movie->setScaledSize(QSize(20, 20));
    ui->labWaitAnimation->setMovie(movie);
    movie->start();
    shownmovie::runWhileShown(movie, ui->labWaitAnimation);
    shownmovie::stepOverBackdrop(movie, ui->labWaitAnimation);
    // The percentage is written to labProgress instead.
    ui->progressBar->setTextVisible(false);
}

// Defined here because the unique_ptr needs the complete Ui type to delete it, and only this
// source includes the generated header.
CompletedTaskWidget::~CompletedTaskWidget() = default;

bool CompletedTaskWidget::isChecked() const
{
    return ui->checkBox->isChecked();
}

void CompletedTaskWidget::setData(const CompletedTaskEntry& entry)
{
    const TaskEntry& task = entry.task;
    id = QString::fromStdString(task.taskId);
    ui->checkBox->setChecked(entry.checked);
    tipText = task.tips.join(QStringLiteral("\n"));
    const StatusStyle taskStyle = task.statusStyle();
    statusColor = taskStyle.color;
    tipIcon->setVisible(!task.tips.isEmpty());
    tipIcon->setToolTip(tipText);

    // Scene and camera names are the user's: cut with "…" at the name block's
    // fixed width, whole in the tool tip.
    const int nameRoom = ui->wgtName->maximumWidth() - ui->verticalLayout->contentsMargins().left();
    elided::setText(ui->labCgFileName, QString::fromStdString(task.sceneName), nameRoom);
    elided::setText(ui->labCameraName, task.cameraText(), nameRoom);
    ui->labRenderTime->setText(task.timeText() + QStringLiteral("[用时") + task.durationText() + QStringLiteral("]"));
    ui->labStatus->setText(taskStyle.label);
    ui->labCost->setText(task.costText());
    ui->labRealCost->setText(task.realCostText());

    // A second style, separate from taskStyle: that one describes the task and colours the pill,
    // this one describes the download of its result.
    const StatusStyle download = entry.statusStyle();
    ui->labStatusText->setText(download.label);
    ui->labStatusDesc->setText(download.tip);
    // The whole cause of a failure: which folder, and what the system said.
    ui->labStatusDesc->setToolTip(download.failed ? QString::fromStdString(entry.download.error) : QString());
    ui->labStatusIcon->setPixmap(QPixmap(download.icon));
    showDownloadArea(entry, download);
    // The pill's colour lives in statusColor, outside the label, so a repaint is requested even if
    // the label's text did not change.
    ui->labStatus->update();
}

// Picks the page of the stacked widget. Branches that show the button or the progress also set the
// button's text, because a reused row may still hold that of its previous entry.
void CompletedTaskWidget::showDownloadArea(const CompletedTaskEntry& entry, const StatusStyle& download)
{
    switch (entry.downloadState) {
    case ResultDownload::NotDownloaded:
        // A failed task gets the empty page, so no download is offered for it.
        if (entry.task.isFailed()) {
            ui->stackedWidget->setCurrentWidget(ui->pageNull);
        } else {
            ui->btnDownload->setText(QStringLiteral("立即下载"));
            ui->stackedWidget->setCurrentWidget(ui->pageBtnDownload);
        }
        break;
    case ResultDownload::Started:
        // Waiting is tested before failure, so an entry with both flags shows the wait page.
        if (download.waiting) {
            ui->stackedWidget->setCurrentWidget(ui->pageWait);
        } else if (download.failed) {
            ui->btnDownload->setText(kRetry);
            ui->stackedWidget->setCurrentWidget(ui->pageBtnDownload);
        } else {
            // The button is not on the progress page, but its text is reset all the same, so that
            // an earlier "重新下载" does not linger and mark a later click as a retry.
            ui->btnDownload->setText(QStringLiteral("立即下载"));
            ui->labProgressType->setText(download.label);
            ui->progressBar->setValue(entry.download.progress);
            // Only %1 is replaced; the last percent sign stays, so a progress of 42 reads "42%".
            ui->labProgress->setText(QStringLiteral("%1%").arg(entry.download.progress));
            ui->stackedWidget->setCurrentWidget(ui->pageProgress);
        }
        break;
    case ResultDownload::Downloaded:
        ui->stackedWidget->setCurrentWidget(ui->pageOpenDir);
        break;
    // Any other state leaves the page as it was.
    default:
        break;
    }
}

void CompletedTaskWidget::copyOrder()
{
    sysutil::setClipboardText(id);
    ToolTip::showTipAt(ui->btnCopyOrder, QStringLiteral("复制成功"));
    // Without a context object: the tip closes even when the row is gone.
    QTimer::singleShot(int(OstrickTiming::Get().copyTipPause.count()), [] { ToolTip::hideTip(); });
}

bool CompletedTaskWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->labStatus && event->type() == QEvent::Paint) {
        // Half the label's height is passed along: 12 for a height of 24.
        statusPill::paint(ui->labStatus, statusColor, ui->labStatus->height() / 2);
        // Done at paint time, when the layout has placed the widgets: with widget_2 at x 300 the
        // icon goes to 280. Repeating the move to the same spot changes nothing.
        tipIcon->move(ui->widget_2->x() - 20, ui->labStatusIcon->y());
    } else if (watched == tipIcon && event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !tipText.isEmpty()) {
        MessageDialog::showWarning(QStringLiteral("任务预警"), tipText, QString());
    }
    // The base filter returns false, so both events go on to their widgets; the label then paints
    // its text over the pill.
    return QWidget::eventFilter(watched, event);
}
