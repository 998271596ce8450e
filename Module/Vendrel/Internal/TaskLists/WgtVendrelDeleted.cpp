/*
 * Turns the deleted records into rows and refreshes the table from them when the records, app
 * type, search text, page, consume setting or fold box change. SlotDeletedTaskChanged replaces the
 * rows; the other triggers go to SlotUpdateForm, which hands rows, table and pager to
 * TaskRenderView::Refresh. Whether a group is open is kept on its row object, so a toggle shows
 * only after another SlotUpdateForm.
 */
#include "WgtVendrelDeleted.h"

#include "ui_WgtVendrelDeleted.h"

#include <Utils/Settings.h>

#include "Controller/Controller.h"
#include "TaskRenderView.h"
#include "WgtVendrelDeletedOperate.h"

namespace {

const char kFoldKey[] = "deleted_fold";
// These are column positions in the table, so they have to move with the column set shared with
// the completed page.
constexpr int kCheckColumn = 0;
constexpr int kVirtualConsumeColumn = 8;
constexpr int kRealConsumeColumn = 9;

} // namespace

WgtVendrelDeleted::WgtVendrelDeleted(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelDeleted)
{
    ui->setupUi(this);
    // The columns are the completed page's; this page hands in its own refresh callback and its
    // own operate cell.
    const auto columns = WgtVendrelCompleted::Columns([this] { SlotUpdateForm(); }, QStringLiteral("   场景"), false,
                                                      [] { return new WgtVendrelDeletedOperate(); });
    table = new Table(columns, this, 42, 56);
    ui->layTable->addWidget(table);

    Controller* controller = Controller::Instance();
    connect(controller, &Controller::SglDeletedTaskChanged, this, &WgtVendrelDeleted::SlotDeletedTaskChanged);
    connect(controller, &Controller::SglAppTypeChanged, this, &WgtVendrelDeleted::SlotUpdateForm);
    connect(ui->leQuery, &QueryLineEdit::SglTextChanged, this, &WgtVendrelDeleted::SlotUpdateForm);
    connect(ui->wgtPager, &Pager::SglChanged, this, &WgtVendrelDeleted::SlotUpdateForm);
    connect(controller, &Controller::SglShowRealConsumeChanged, this, &WgtVendrelDeleted::SlotUpdateForm);
    // Any stored value other than "1" reads as unfolded.
    ui->cbFold->setChecked(Settings::Instance()->Get(Controller::ModuleKey(), kFoldKey) == "1");
    // Connected after the initial state: construction writes nothing back.
    connect(ui->cbFold, &QCheckBox::stateChanged, this, [this] {
        Settings::Instance()->Set(Controller::ModuleKey(), kFoldKey, ui->cbFold->isChecked() ? "1" : "0");
        SlotUpdateForm();
        table->AdjustColumns();
    });
    connect(table, &QTableWidget::cellDoubleClicked, this, &WgtVendrelDeleted::SlotTableDoubleClicked);
}

WgtVendrelDeleted::~WgtVendrelDeleted()
{
    delete ui;
}

void WgtVendrelDeleted::SlotDeletedTaskChanged(
    const QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>>& records)
{
    tasks.clear();
    // Each record becomes a new row object, so state held by the old rows, such as expanded, is
    // not carried over here.
    for (const auto& record : records)
        tasks << Model::TaskRender::NewTask(record);
    SlotUpdateForm();
}

void WgtVendrelDeleted::SlotUpdateForm()
{
    const bool hasTasks = TaskRenderView::Refresh(table, ui->wgtPager, tasks, ui->cbFold->isChecked(),
                                                  ui->leQuery->text(), {kVirtualConsumeColumn, kRealConsumeColumn});
    // The check column comes with the shared column set; a read-only page has no use for it.
    table->setColumnHidden(kCheckColumn, true);
    // Page 0 stands for no tasks. When there are tasks, only page 0 is switched away from, so a
    // refresh leaves any other current page alone.
    if (!hasTasks)
        ui->stackedWidget->setCurrentIndex(0);
    else if (ui->stackedWidget->currentIndex() == 0)
        ui->stackedWidget->setCurrentIndex(1);
}

void WgtVendrelDeleted::SlotTableDoubleClicked(int row, int)
{
    const Row task = table->Row(row);
    if (!task->isGroup)
        return;
    // Same steps as a click on the fold arrow: flip the flag on the row, then rebuild.
    task->expanded = !task->expanded;
    SlotUpdateForm();
}
