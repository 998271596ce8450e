/*
 * Picks one of three stacked pages for a row from a copy of its task: a loading picture, an upload
 * bar or an outcome icon. SetData also keeps the task itself, which a click on the icon reads
 * again.
 */
#include "WgtVendrelAnalysisProgress.h"

#include "ui_WgtVendrelAnalysisProgress.h"

#include <QIcon>

#include "TaskEditor/WgtVendrelAnalysisError.h"

WgtVendrelAnalysisProgress::WgtVendrelAnalysisProgress(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelAnalysisProgress)
{
    ui->setupUi(this);
    ui->wgtLoading->SetImage(":/Image/Vendrel/Loading.png");
    ui->btnPixmap->setIconSize(QSize(30, 30));
    ui->stackedWidget->setCurrentWidget(ui->pageLoading);
    connect(ui->btnPixmap, &QToolButton::clicked, this, [this] {
        if (!task)
            return;
        int status = 0;
        {
            // Read afresh at the click, since the task may have moved on after the icon was drawn;
            // 6 also has an icon but opens nothing.
            auto lock = task->Lock();
            status = task->status;
        }
        if (status == 3 || status == 4) {
            WgtVendrelAnalysisError dialog(task);
            dialog.exec();
        }
    });
}

WgtVendrelAnalysisProgress::~WgtVendrelAnalysisProgress()
{
    delete ui;
}

void WgtVendrelAnalysisProgress::SetData(const Model::TaskAnalysis::Type& row)
{
    task = row;
    const Model::TaskAnalysis snap = task->Snapshot();
    static const QMap<int, QString> icons = {
        {3, ":/Image/Vendrel/AnalysisFailure.png"},
        {4, ":/Image/Vendrel/AnalysisWarning.png"},
        {6, ":/Image/Vendrel/AnalysisSucceed.png"},
    };
    if (snap.status == 1) {
        ui->progressBar->setValue(snap.uploadPercent);
        // The lone percent sign is no place marker, so 45 gives "45%".
        ui->labProgress->setText(QString("%1%").arg(snap.uploadPercent));
        ui->labFileProgress->setText(snap.uploadCountText);
        ui->labNetSpeed->setText(snap.uploadSpeedText);
        ui->stackedWidget->setCurrentWidget(ui->pageProgressBar);
    } else if (icons.contains(snap.status)) {
        ui->btnPixmap->setIcon(QIcon(icons.value(snap.status)));
        ui->stackedWidget->setCurrentWidget(ui->pagePixmap);
    } else {
        ui->stackedWidget->setCurrentWidget(ui->pageLoading);
    }
}
