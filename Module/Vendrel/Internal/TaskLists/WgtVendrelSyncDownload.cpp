/*
 * Combines three sources in one cell: the counts and state in the task's record, the live rate,
 * and the failure reason, the last two kept by Download::DataStub. SetTask rebuilds the whole cell
 * from them and keeps the task row; the stub's signals are then matched to that row by task id. A
 * new failure goes through SetTask again, while a new rate touches just the rate label. The menu
 * acts on the task through Session.
 */
#include "WgtVendrelSyncDownload.h"

#include "ui_WgtVendrelSyncDownload.h"

#include <QColor>
#include <QCursor>
#include <QMenu>

#include "Session/Session.h"

namespace {

// Compared as text with the stub's rate, so it has to match the stub's format to the letter.
const QString kZeroSpeed = QStringLiteral("0.00Kbps");
const QString kFailureColour = QStringLiteral("#FF0000");

// The service's colour is trusted only when it is one; its text never as markup.
QString StatusMarkup(const bs::SyncAssetResp_TaskAsset_SyncDownloadStatusDesc& desc)
{
    const QString text = QString::fromStdString(desc.desc()).toHtmlEscaped();
    const QString colour = QString::fromStdString(desc.color());
    // An empty or unknown colour leaves the escaped text in the label's own colour.
    if (!QColor::isValidColor(colour))
        return text;
    return QString("<font color='%1'>%2</font>").arg(colour, text);
}

} // namespace

WgtVendrelSyncDownload::WgtVendrelSyncDownload(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelSyncDownload)
{
    ui->setupUi(this);
    // The status may hold a font tag built here; rate, reason and counts are shown letter for
    // letter.
    ui->labStatus->setTextFormat(Qt::RichText);
    ui->labNetSpeed->setTextFormat(Qt::PlainText);
    ui->labProgress->setTextFormat(Qt::PlainText);
    // The stub does not know which cell shows which task: each cell gets these signals, and the
    // slots compare the task id.
    connect(Download::DataStub::Instance(), &Download::DataStub::SglTaskMasterNetSpeed, this,
            &WgtVendrelSyncDownload::UpdateNetSpeed);
    connect(Download::DataStub::Instance(), &Download::DataStub::SglTaskMasterFailure, this,
            &WgtVendrelSyncDownload::UpdateFailure);
    connect(ui->btnOperate, &QToolButton::clicked, this, &WgtVendrelSyncDownload::ShowOperateMenu);
}

WgtVendrelSyncDownload::~WgtVendrelSyncDownload()
{
    delete ui;
}

void WgtVendrelSyncDownload::SetTask(const std::shared_ptr<Model::TaskRender>& row)
{
    if (!row) {
        ui->wgtBackground->hide();
        return;
    }
    ui->wgtBackground->show();
    // Drops a failure reason left by an earlier call; the failure step below sets it anew.
    ui->wgtDisplay->setToolTip(QString());
    // These rows have only counts to show: 3 packages of 5 read "3/5", and a row without group
    // data reads "0/0".
    if (row->isGroup || !row->task) {
        const int downloaded = row->group ? row->group->downloaded : 0;
        const int total = row->group ? row->group->downloadTotal : 0;
        ui->labProgress->setText(QString("%1/%2").arg(downloaded).arg(total));
        ui->labStatus->hide();
        ui->btnOperate->hide();
        ui->labNetSpeed->hide();
        return;
    }
    task = row;
    // An earlier row or state may have hidden these, so a task starts with all three visible and
    // the steps below hide what does not apply.
    ui->labStatus->show();
    ui->btnOperate->show();
    ui->labNetSpeed->show();
    const auto& sd = task->task->sync_download();
    ui->labProgress->setText(QString("%1/%2").arg(sd.downloaded()).arg(sd.total()));
    auto* session = Session::Instance();
    ui->labStatus->setText(StatusMarkup(session->GetSyncDownloadStatusDesc(sd.status())));
    if (sd.status() == 3)
        ui->btnOperate->hide();
    const auto status = session->GetTaskStatusDesc(task->task->task_status());
    // A completed task at 3 of 5 packages still takes this branch, as does an unfinished one at 5
    // of 5. Only a completed or deleted task with nothing outstanding goes to the other branch.
    if ((!status.is_completed() && !status.is_deleted()) || sd.downloaded() < sd.total()) {
        const QString id = QString::fromStdString(task->task->task_id());
        const auto speed = Download::DataStub::Instance()->GetTaskMasterNetSpeed(id);
        if (!speed || speed->netSpeed == kZeroSpeed)
            ui->labNetSpeed->hide();
        else
            ui->labNetSpeed->setText(speed->netSpeed);
        // The service keeps showing its own state; a package this client
        // could not fetch is shown with the reason.
        const QString failure = Download::DataStub::Instance()->GetTaskMasterFailure(id);
        // Comes last so that it overrides the service's status and the rate hidden or set above.
        // The reason takes the place of the rate and is repeated as the tooltip, readable when the
        // label is too narrow.
        if (!failure.isEmpty()) {
            ui->labStatus->setText(
                QString("<font color='%1'>%2</font>").arg(kFailureColour, QStringLiteral("下载失败")));
            ui->labNetSpeed->setText(failure);
            ui->wgtDisplay->setToolTip(failure);
            ui->labNetSpeed->show();
        }
    } else {
        ui->btnOperate->hide();
        ui->labStatus->setText(QStringLiteral("已下载"));
        ui->labNetSpeed->hide();
    }
}

void WgtVendrelSyncDownload::UpdateFailure(const QString& masterId)
{
    // SetTask asks the stub for the reason itself, so one path covers a reason that was set and
    // one that was cleared.
    if (task && masterId == QString::fromStdString(task->task->task_id()))
        SetTask(task);
}

void WgtVendrelSyncDownload::UpdateNetSpeed(const Download::DataStub::TaskMasterNetSpeed::Type& record)
{
    if (!task || !record || record->id != QString::fromStdString(task->task->task_id()))
        return;
    // The label holds a failure's reason until SetTask shows a rate again.
    if (!Download::DataStub::Instance()->GetTaskMasterFailure(record->id).isEmpty())
        return;
    ui->labNetSpeed->setText(record->netSpeed);
    if (record->netSpeed == kZeroSpeed)
        ui->labNetSpeed->hide();
}

QMenu* WgtVendrelSyncDownload::BuildOperateMenu() const
{
    if (!task)
        return nullptr;
    auto* menu = new QMenu;
    const auto row = task;
    const QString id = QString::fromStdString(row->task->task_id());
    // Read once, when the menu is built, so an entry does what its text says even if the state
    // changes while the menu is open. At status 2 the entry offers to continue and passes false;
    // otherwise it offers to pause and passes true.
    const bool paused = row->task->sync_download().status() == 2;
    menu->addAction(paused ? QStringLiteral("继续下载") : QStringLiteral("暂停下载"),
                    [row, id, paused] { Session::Instance()->PauseSyncDownload({id}, !paused); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("修改下载路径"),
                    [row] { Session::Instance()->UpdateResultSaveDir(row->task->task_id()); });
    return menu;
}

void WgtVendrelSyncDownload::ShowOperateMenu()
{
    // Nothing of this cell is touched once the menu has run: it may be gone.
    std::unique_ptr<QMenu> menu(BuildOperateMenu());
    // exec runs its own event loop until the menu closes. The local owner then deletes the menu,
    // which has no parent to do so.
    if (menu)
        menu->exec(QCursor::pos());
}
