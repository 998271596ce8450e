/*
 * Shows the outcome of an analysis from one snapshot of the task, choosing icon and buttons by its
 * status. A failure leaves only ways to close; otherwise btnOk accepts the dialog and hands the
 * shared task to WgtVendrelTaskArgsEditor.
 */
#include "TaskEditor/WgtVendrelAnalysisError.h"

#include "ui_WgtVendrelAnalysisError.h"

#include <QPixmap>

#include "Controller/Controller.h"
#include "TaskEditor/WgtVendrelTaskArgsEditor.h"

namespace {

constexpr int kFailed = 3;
constexpr int kWarning = 4;

} // namespace

WgtVendrelAnalysisError::WgtVendrelAnalysisError(std::shared_ptr<Model::TaskAnalysis> heldTask)
    : Dialog(Controller::Instance()->GetWidget(), false)
    , ui(new Ui::WgtVendrelAnalysisError)
    , task(std::move(heldTask))
{
    ui->setupUi(this);
    // The reads below go to this one copy, so later changes to the shared task do not mix into the
    // dialog.
    const Model::TaskAnalysis row = task->Snapshot();
    ui->labErrTitle->setTextFormat(Qt::RichText);
    ui->labErrTitle->setText(row.summary);
    ui->textEdit->setHtml(row.message);
    if (row.status == kFailed) {
        ui->labIcon->setPixmap(QPixmap(":/Image/Vendrel/AnalysisFailure.png"));
        ui->btnOk->hide();
        ui->btnCancel->setText(QStringLiteral("我知道了"));
    } else if (row.status == kWarning) {
        ui->labIcon->setPixmap(QPixmap(":/Image/Vendrel/AnalysisWarning.png"));
        ui->btnOk->setText(QStringLiteral("继续提交"));
    }
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, [this] {
        // Accepted first, so the dialog is not still waiting for an answer when the editor is
        // called.
        accept();
        WgtVendrelTaskArgsEditor::EditAnalysedTask(task);
    });
}

WgtVendrelAnalysisError::~WgtVendrelAnalysisError()
{
    delete ui;
}
