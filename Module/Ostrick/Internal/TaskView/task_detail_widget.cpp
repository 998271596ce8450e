/*
 * Shows one task on the detail card and the owner's tasks in the list beside it. Both setTasks
 * overloads turn each entry into row data, call setDetail for the one whose id matches, and hand
 * the finished rows to the list in one call. setDetail writes the labels and keeps the unbroken
 * save path in a member, which openSavePath reads. The rows' signals are passed on unchanged, so
 * the owner decides which task is checked and calls setTasks again.
 */
#include "TaskView/task_detail_widget.h"

#include <QFileInfo>
#include <QLayout>
#include <QSplitter>
#include <QTimer>

#include <Utils/TextBreaks.h>

#include "Common/ostrick_timing.h"
#include "Common/session_settings.h"
#include "Common/sysutil.h"
#include "Widgets/message_dialog.h"
#include "Widgets/theme.h"
#include "ui_task_detail_widget.h"

namespace {

// Values of TaskEntry::renderType. Both renderTypeText and the visibility block at the end of
// setDetail test them, so a new type has to be considered in both places.
constexpr int32_t kMaxVRay = 0;
constexpr int32_t kMaxCorona = 1;
constexpr int32_t kModelConvertMax = 1001;

// What a text line shows when the reply leaves it empty.
QString orDash(const std::string& text)
{
    return text.empty() ? QStringLiteral("—") : QString::fromStdString(text);
}

// The caption labels of a column's lines, nested groups of lines included.
void collectCaptions(QLayout* column, QList<QWidget*>* captions)
{
    for (int i = 0; i < column->count(); ++i) {
        QWidget* line = column->itemAt(i)->widget();
        // Spacers and nested layouts have no widget, and a widget without a layout holds no
        // caption; both are passed over.
        if (!line || !line->layout())
            continue;
        // A horizontal layout marks a single line with its caption as the first item, so such a
        // layout must never be empty. Other layouts count as a group of lines and are searched the
        // same way.
        if (qobject_cast<QHBoxLayout*>(line->layout())) {
            if (QWidget* caption = line->layout()->itemAt(0)->widget())
                captions->append(caption);
        } else {
            collectCaptions(line->layout(), captions);
        }
    }
}

QString fixed2(double value)
{
    return QString::number(value, 'f', 2);
}

QString renderedText(bool rendered)
{
    return rendered ? QStringLiteral("渲染") : QStringLiteral("不渲染");
}

// The unit changes only above 1024 MB: 1610612736 bytes are 1536 MB and read "1.50GB", while
// exactly 1024 MB stays "1024.00MB". Sizes below one megabyte are shown as a fraction, 524288
// bytes as "0.50MB".
QString fileSizeText(int64_t bytes)
{
    double size = double(bytes) / 1024 / 1024;
    QString unit = QStringLiteral("MB");
    if (size > 1024) {
        size /= 1024;
        unit = QStringLiteral("GB");
    }
    return fixed2(size) + unit;
}

// Two zeros count as no measurement. Up to status 90 the current share is shown beside the peak,
// so a peak of 80 with 35 now gives "最大80%，当前35%"; above 90 only the peak remains.
QString memoryText(const TaskEntry& task)
{
    if (task.curMemoryPercent == 0 && task.maxMemoryPercent == 0)
        return QStringLiteral("-");
    if (task.status <= 90)
        return QStringLiteral("最大%1%，当前%2%").arg(task.maxMemoryPercent).arg(task.curMemoryPercent);
    return QStringLiteral("最大%1%").arg(task.maxMemoryPercent);
}

QString renderTypeText(int32_t renderType)
{
    switch (renderType) {
    case kMaxVRay:
        return QStringLiteral("Max-Vray");
    case kMaxCorona:
        return QStringLiteral("Max-Corona");
    case kModelConvertMax:
        return QStringLiteral("模型转换");
    default:
        // The Cinema 4D and Maya renderers and unknown numbers have no label.
        return orDash({});
    }
}

} // namespace

TaskDetailWidget::TaskDetailWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TaskDetailWidget>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("task_detail_widget"));
    ui->widget_6->hide();
    // The two columns are fixed: no grip between them (the sheet draws none).
    ui->splitter->setChildrenCollapsible(false);
    // Handle 0 of a QSplitter is always hidden; handle 1 is the one between the two columns.
    ui->splitter->handle(1)->setEnabled(false);
    // A path wraps under its caption, the button stays beside it.
    ui->labSavePath->setWordWrap(true);
    // Has to follow applySkin, because the captions are measured in their final style.
    alignValues();
    connect(ui->btnShowCostRule, &QToolButton::clicked, this, &TaskDetailWidget::showCostRule);
    connect(ui->btnCopyOrder, &QToolButton::clicked, this, &TaskDetailWidget::copyOrder);
    connect(ui->btnOpenSavePath, &QToolButton::clicked, this, &TaskDetailWidget::openSavePath);

    // Made where its layout puts it, so it is styled once.
    list = new TaskList(ui->wgtListView);
    ui->verticalLayout->addWidget(list);
    // The connections are made once, on the rows the list holds now; setTasks only changes their
    // data and never connects again.
    for (TaskDetailTaskWidget* row : list->rows()) {
        connect(row, &TaskDetailTaskWidget::sglMoreOperator, this, &TaskDetailWidget::sglMoreOperator);
        connect(row, &TaskDetailTaskWidget::sglMouseClicked, this, &TaskDetailWidget::sglChangeCheckedTask);
    }
}

TaskDetailWidget::~TaskDetailWidget() = default;

void TaskDetailWidget::setTasks(const std::vector<CompletedTaskEntry>& tasks, const QString& checkedId)
{
    std::vector<TaskDetailTaskWidget::Data> entries;
    entries.reserve(tasks.size());
    for (const CompletedTaskEntry& element : tasks) {
        TaskDetailTaskWidget::Data entry;
        entry.task = element.task;
        entry.style = element.task.statusStyle();
        if (checkedId == QString::fromStdString(element.task.taskId)) {
            entry.checked = true;
            // A completed task is past submission, so the card gets its full fields.
            setDetail(element.task, false);
        }
        entries.push_back(std::move(entry));
    }
    list->setData(entries);
}

void TaskDetailWidget::setTasks(const std::vector<UnderwayTaskEntry>& tasks, const QString& checkedId)
{
    std::vector<TaskDetailTaskWidget::Data> entries;
    entries.reserve(tasks.size());
    for (const UnderwayTaskEntry& element : tasks) {
        TaskDetailTaskWidget::Data entry;
        entry.task = element.task;
        // Only kind 1 takes the pill from the task's own state; other kinds take it from the
        // upload. The card makes a different cut below: kind 0 alone shows the submitting note.
        entry.style = element.kind == 1 ? element.task.statusStyle() : element.upload.statusStyle();
        if (checkedId == QString::fromStdString(element.task.taskId)) {
            entry.checked = true;
            setDetail(element.task, element.kind == 0);
        }
        entries.push_back(std::move(entry));
    }
    list->setData(entries);
}

void TaskDetailWidget::setDetail(const TaskEntry& task, bool submitting)
{
    if (submitting) {
        ui->wgtContentContent->hide();
        // The name label doubles as the place for the note, so both branches set its alignment as
        // well as its text.
        ui->labCgFileName->setAlignment(Qt::AlignCenter);
        ui->labCgFileName->SetFullText(QStringLiteral("任务还在提交中..."));
        return;
    }
    ui->wgtContentContent->show();
    ui->labCgFileName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->labCgFileName->SetFullText(QString::fromStdString(task.sceneName));
    ui->labOrder->setText(QString::fromStdString(task.taskId));
    ui->labCpuCoreNumber->setText(orDash(task.nodeTypeDesc));
    ui->labRenderTime->setText(task.durationText());
    ui->labCharging->setText(fixed2(task.consumeOriginal));
    ui->labCost->setText(task.costText());
    ui->labRealCost->setText(task.realCostText());
    ui->labVipChargeDesc->setText(orDash(task.consumeDiscountDesc));
    ui->labTicketInfo->setText(orDash(task.consumeTicketDesc));
    ui->labTicketOffset->setText(fixed2(task.consumeTicketOffset));
    savePath = QString::fromStdString(task.resultSavePath);
    // The metrics taken next must belong to the skin's final font. Without the polish, the line
    // breaks and the minimum width could be worked out for a font the label does not end up with.
    ui->labSavePath->ensurePolished();
    const QFontMetrics pathMetrics = ui->labSavePath->fontMetrics();
    const int pathRoom = ui->labSavePath->maximumWidth();
    ui->labSavePath->setText(savePath.isEmpty() ? orDash({})
                                                : TextBreaks::BreakLongWords(savePath, pathMetrics, pathRoom));
    // A wrapping label asks for little width: a path that fits keeps one line.
    ui->labSavePath->setMinimumWidth(qMin(pathMetrics.horizontalAdvance(ui->labSavePath->text()), pathRoom));
    ui->labMemoryPercent->setText(memoryText(task));
    ui->labRenderType->setText(renderTypeText(task.renderType));
    ui->labFileSize->setText(fileSizeText(task.sourceFileSize));
    ui->labOutputPictureSize->setText(orDash(task.resolution));

    // Both renderers' lines are filled whatever the render type; for the three known types the
    // visibility set below decides which group is seen.
    const pb::RenderParamsMaxVRay& vray = task.renderParams.maxvrayrenderparams();
    ui->labColorChannel->setText(renderedText(vray.rendercolorchannel()));
    ui->labAO->setText(renderedText(vray.renderao()));
    ui->labVrmapSize->setText(QString::number(vray.vrmapsize()) + QStringLiteral(":1"));
    const pb::RenderParamsMaxCorona& corona = task.renderParams.maxcoronarenderparams();
    ui->labCrPassLimit->setText(QString::number(corona.passlimit()));
    // Six significant digits without trailing zeros: 5 reads "5%" and 2.5 reads "2.5%", where
    // fixed2 would give "5.00%".
    ui->labCrNoise->setText(QString::number(double(corona.noiselevel()), 'g', 6) + QStringLiteral("%"));
    ui->labCrTimeLimit->setText(fixed2(corona.timelimit()) + QStringLiteral("小时"));

    // Other render types leave the lines as the previous task left them.
    if (task.renderType == kMaxVRay || task.renderType == kMaxCorona || task.renderType == kModelConvertMax) {
        // V-Ray and Corona each show their own group. Model conversion hides both groups, and the
        // core and picture size lines with them.
        ui->wgtVr->setVisible(task.renderType == kMaxVRay);
        ui->wgtCr->setVisible(task.renderType == kMaxCorona);
        ui->wgtCpuCoreNumber->setVisible(task.renderType != kModelConvertMax);
        ui->wgtOutputPictureSize->setVisible(task.renderType != kModelConvertMax);
    }
}

// Works per column in two passes: the first finds the widest caption, the second makes that the
// minimum width of each. Captions of 48, 72 and 60 px all end up at least 72 px wide, so the
// values beside them line up.
void TaskDetailWidget::alignValues()
{
    // Each column's values start at one edge, whatever its captions' widths.
    for (QLayout* column : {ui->verticalLayout_3->layout(), ui->verticalLayout_4->layout()}) {
        QList<QWidget*> captions;
        collectCaptions(column, &captions);
        int widest = 0;
        for (QWidget* caption : captions) {
            // The size hint depends on the style, which a widget not yet shown may not have taken
            // on.
            caption->ensurePolished();
            widest = qMax(widest, caption->sizeHint().width());
        }
        for (QWidget* caption : captions)
            caption->setMinimumWidth(widest);
    }
}

void TaskDetailWidget::copyOrder()
{
    sysutil::setClipboardText(ui->labOrder->text());
    // Disabled until the timer fires. A second click in that time would read "已复制" as the button's
    // own text and restore that for good.
    ui->btnCopyOrder->setEnabled(false);
    const QString text = ui->btnCopyOrder->text();
    ui->btnCopyOrder->setText(QStringLiteral("已复制"));
    // With this widget as the timer's context, the callback is dropped if the widget is destroyed
    // during the pause.
    QTimer::singleShot(int(OstrickTiming::Get().copiedButtonPause.count()), this, [this, text] {
        ui->btnCopyOrder->setText(text);
        ui->btnCopyOrder->setEnabled(true);
    });
}

void TaskDetailWidget::showCostRule()
{
    if (!sysutil::openUrl(sessionSettings::webSite() + QStringLiteral("/index/index/price")))
        MessageDialog::showOpenUrlError();
}

void TaskDetailWidget::openSavePath()
{
    // The path comes from the service: only an existing folder is handed to
    // the desktop, which would start a file with its handler.
    const QString path = savePath;
    // isDir is false for an empty path, a missing folder and a plain file, so these end in the
    // same message as a desktop that fails to open the folder.
    if (!QFileInfo(path).isDir() || !sysutil::openLocalFile(path))
        MessageDialog::showError(QStringLiteral("打开失败"), QStringLiteral("文件夹可能不存在"), QString());
}
