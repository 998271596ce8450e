/*
 * Shows how far a row has come, as one page of a stacked widget or as nothing. SetData stores the
 * row and passes it to SetUploadData or SetRenderData, which translate a status number into a
 * page. Uploads are read through a snapshot, so one refresh works on one consistent set of values.
 * The error and continue buttons use the stored row at the time of the click.
 */
#include "WgtVendrelUnderwayProgress.h"

#include "ui_WgtVendrelUnderwayProgress.h"

#include "Controller/Controller.h"
#include "Session/Session.h"

namespace {

// Divides by 1024 three times in floating point and keeps two decimals: 1610612736 bytes give
// "1.50".
QString Gib(qint64 bytes)
{
    return QString::number(double(bytes) / 1024 / 1024 / 1024, 'f', 2);
}

} // namespace

WgtVendrelUnderwayProgress::WgtVendrelUnderwayProgress(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelUnderwayProgress)
{
    ui->setupUi(this);
    ui->wgtLoading->SetImage(":/Image/Vendrel/Loading.png");
    ui->stackedWidget->setCurrentWidget(ui->pageLoading);
    connect(ui->btnShowError, &QToolButton::clicked, this, [this] {
        if (!row || !row->isUpload)
            return;
        // A new snapshot is taken at the click, so the message shown is the upload's present one.
        const Model::TaskUpload snap = row->upload->Snapshot();
        Controller::Instance()->ShowError(QStringLiteral("上传失败"), snap.message);
    });
    connect(ui->btnContinue, &QToolButton::clicked, this, [this] {
        if (row && !row->isUpload && row->render && row->render->task)
            Session::Instance()->ConfirmTestFrame(row->render->task->task_id());
    });
}

WgtVendrelUnderwayProgress::~WgtVendrelUnderwayProgress()
{
    delete ui;
}

int WgtVendrelUnderwayProgress::ColumnWidth(int given)
{
    // The cell is as wide as its column: the bar's row with its widest text
    // has to fit in it.
    WgtVendrelUnderwayProgress cell;
    // A throwaway cell is measured with its real layout and font, holding the widest percentage.
    // The given width is a lower bound: 200 with a needed 230 gives 230, and with a needed 180 it
    // stays 200.
    cell.ui->labProgress->setText(QStringLiteral("100%"));
    return qMax(given, cell.ui->widget_2->minimumSizeHint().width());
}

void WgtVendrelUnderwayProgress::SetData(const std::shared_ptr<Model::TaskUnderway>& newRow)
{
    row = newRow;
    // A null row takes the render path with a null task, which hides the stack.
    if (row && row->isUpload)
        SetUploadData(row->upload);
    else
        SetRenderData(row && row->render ? row->render->task : nullptr);
}

void WgtVendrelUnderwayProgress::SetUploadData(const std::shared_ptr<Model::TaskUpload>& upload)
{
    const Model::TaskUpload snap = upload->Snapshot();
    // The stop flag outranks the status: a stopped upload shows no progress, whatever state it was
    // stopped in.
    if (snap.stopped) {
        ui->stackedWidget->hide();
        return;
    }
    // Needed because a stopped upload or a missing task may have hidden the stack before.
    ui->stackedWidget->show();
    switch (snap.status) {
    case 2:
    case 3:
    case 5:
        ui->progressBar->setValue(snap.percent);
        // The last percent sign is literal, so 42 becomes "42%".
        ui->labProgress->setText(QString("%1%").arg(snap.percent));
        ui->labFileProgress->setText(QString("%1G/%2G").arg(Gib(snap.doneSize), Gib(snap.totalSize)));
        ui->labNetSpeed->setText(snap.speedText);
        ui->stackedWidget->setCurrentWidget(ui->pageProgressBar);
        break;
    case 7:
        ui->stackedWidget->setCurrentWidget(ui->pageShowErr);
        break;
    case 0:
    case 1:
    case 4:
    case 6:
    case 8:
        ui->stackedWidget->setCurrentWidget(ui->pageLoading);
        break;
    default:
        break;
    }
}

void WgtVendrelUnderwayProgress::SetRenderData(const std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>& task)
{
    if (!task) {
        ui->stackedWidget->hide();
        return;
    }
    ui->stackedWidget->show();
    switch (task->task_status()) {
    case 0:
    case 91:
    case 95:
        ui->stackedWidget->setCurrentWidget(ui->pageLoading);
        return;
    case 38:
        ui->stackedWidget->setCurrentWidget(ui->pageContinue);
        return;
    default:
        break;
    }
    // A task without frames has finished none of them.
    const int total = task->number_of_total();
    // Whatever is neither queued nor rendering counts as finished, failed frames included. With
    // 200 frames, 30 queued and 20 rendering, this is 150 * 100 / 200 = 75. The fraction is cut
    // off, so 199 of 200 shows 99 and 100 appears just when no frame is left. A total of zero
    // would otherwise divide by zero.
    const int finished =
        total > 0 ? int(double(total - task->number_of_queueing() - task->number_of_rendering()) * 100 / total) : 0;
    ui->progressBar->setValue(finished);
    ui->labProgress->setText(QString("%1%").arg(finished));
    // Size and speed belong to uploads; they are cleared so that the texts of an upload shown here
    // before don't remain.
    ui->labFileProgress->clear();
    ui->labNetSpeed->clear();
    ui->stackedWidget->setCurrentWidget(ui->pageProgressBar);
}
