/*
 * Shows local uploads and the service's underway tasks in one table, and opens the frame page for
 * a single task. Uploads enter through UploadNewTask and service lists through
 * SlotUnderwayTaskChanged; both change `rows` and then call SlotUpdateForm. That method derives
 * the table from `rows` in a fixed order: fold, filter, page, carry over the checks, fill, then
 * ArrangeRows for boxes and spans. Stacked page 0 stands for no rows, 1 for the list and 2 for the
 * frame page.
 */
#include "WgtVendrelUnderway.h"

#include "ui_WgtVendrelUnderway.h"

#include <QSet>

#include <algorithm>

#include <Utils/Settings.h>

#include <glog/logging.h>
#include <google/protobuf/util/message_differencer.h>

#include "Controller/Controller.h"
#include "Session/Session.h"
#include "Upload/Uploader.h"
#include "WgtVendrelUnderwayOperate.h"
#include "WgtVendrelUnderwayProgress.h"
#include "WgtVendrelUnderwayRealConsume.h"

namespace {

using Row = WgtVendrelUnderway::Row;

const QString kFoldKey = QStringLiteral("underway_fold");
constexpr int kTestFrameWait = pb::TASK_MASTER_STATUS_TEST_FRAME_WAIT;

// Works only for cells with a default constructor; the arrow and operate columns need callbacks,
// so they build their header items directly.
template <class Cell>
std::shared_ptr<TmplTableHeaderItem> HeaderOf(const QString& title, int width, int fontSize, int alignment)
{
    return std::make_shared<TmplTableHeaderItem>(
        title, [] { return new Cell(); }, width, fontSize, alignment);
}

bool IsCleaned(const Row& row)
{
    if (!row->isUpload || !row->upload)
        return false;
    // The lock is held until the flag has been read into the return value.
    auto lock = row->upload->Lock();
    return row->upload->cleaned;
}

using TaskInfo = std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>;

// The same tasks in the same order. A stored task is never changed, an update
// comes as a new record: most are the very same records.
bool SameTasks(const QList<TaskInfo>& a, const QList<TaskInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // This also accepts two null entries; a null against a record counts as a difference
        // below.
        if (a[i] == b[i])
            continue;
        if (!a[i] || !b[i] || !google::protobuf::util::MessageDifferencer::Equals(*a[i], *b[i]))
            return false;
    }
    return true;
}

bool WaitsForTestFrames(const Model::TaskRender::Type& render)
{
    return render && render->task && render->task->task_status() == kTestFrameWait;
}

} // namespace

WgtVendrelUnderway::WgtVendrelUnderway(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelUnderway)
{
    ui->setupUi(this);
    ui->stackedWidget->setCurrentIndex(0);

    const int left = Qt::AlignLeft;
    const int centre = Qt::AlignHCenter;
    // The order matters: ArrangeRows addresses cells by column number and SlotUpdateForm hides
    // columns by constants. The two consume columns share a title because one of them is hidden at
    // a time.
    const QList<std::shared_ptr<TmplTableHeaderItem>> columns = {
        std::make_shared<TmplTableHeaderItem>(
            QString(), [this] { return new GroupArrow([this] { SlotUpdateForm(); }); }, 20, 14, left),
        HeaderOf<SceneNameLabel>(QStringLiteral("场景"), 0, 14, left),
        HeaderOf<CameraNameLabel>(QStringLiteral("   相机/层"), 0, 14, left),
        HeaderOf<RenderRangeLabel>(QStringLiteral("   渲染范围"), 0, 14, left),
        HeaderOf<CreateTimeLabel>(QStringLiteral("提交时间"), 90, 14, centre),
        HeaderOf<TotalFrameNumberLabel>(QStringLiteral("帧数"), 40, 11, centre),
        HeaderOf<RenderFrameNumberLabel>(QStringLiteral("渲染"), 40, 11, centre),
        HeaderOf<SucceedFrameNumberLabel>(QStringLiteral("成功"), 40, 11, centre),
        HeaderOf<QueueFrameNumberLabel>(QStringLiteral("排队"), 40, 11, centre),
        HeaderOf<FailureFrameNumberLabel>(QStringLiteral("失败"), 40, 11, centre),
        HeaderOf<StatusWidget>(QStringLiteral("状态"), 100, 14, left),
        HeaderOf<WgtVendrelUnderwayProgress>(QStringLiteral("渲染进度"), WgtVendrelUnderwayProgress::ColumnWidth(100),
                                             14, centre),
        HeaderOf<WgtVendrelUnderwaySyncDownload>(QStringLiteral("已下载"), 100, 14, centre),
        HeaderOf<VirtualConsumeLabel>(QStringLiteral("消费"), 80, 14, centre),
        HeaderOf<WgtVendrelUnderwayRealConsume>(QStringLiteral("消费"), 80, 14, centre),
        std::make_shared<TmplTableHeaderItem>(
            QStringLiteral("操作"),
            [this] {
                return new WgtVendrelUnderwayOperate(
                    [this](const Model::TaskRender::Type& task) { SlotShowSlave(task); });
            },
            120, 14, centre),
    };
    table = new Table(columns, this, 42, 56);
    ui->layTable->addWidget(table);
    ui->btnBatchConfirm->hide();

    Controller* controller = Controller::Instance();
    connect(controller, &Controller::SglUploadTaskUpdated, this, &WgtVendrelUnderway::SlotUpdateForm);
    connect(controller, &Controller::SglAppTypeChanged, this, &WgtVendrelUnderway::SlotUpdateForm);
    connect(controller, &Controller::SglShowRealConsumeChanged, this, &WgtVendrelUnderway::SlotUpdateForm);
    connect(ui->leQuery, &QueryLineEdit::SglTextChanged, this, &WgtVendrelUnderway::SlotUpdateForm);
    connect(ui->wgtPager, &Pager::SglChanged, this, &WgtVendrelUnderway::SlotUpdateForm);
    connect(controller, &Controller::SglUnderwayTaskChanged, this, &WgtVendrelUnderway::SlotUnderwayTaskChanged);
    connect(table, &QTableWidget::cellDoubleClicked, this, &WgtVendrelUnderway::SlotTableDoubleClicked);
    connect(table, &QWidget::customContextMenuRequested, this, &WgtVendrelUnderway::SlotTableContextMenuRequest);
    connect(controller, &Controller::SglUnderwayContextMenuRequest, this, &WgtVendrelUnderway::SlotShowContextMenu);
    connect(ui->wgtTaskSlave, &WgtVendrelTaskSlave::SglReturn, this, [this] { ui->stackedWidget->setCurrentIndex(1); });
    // The frame page shows one task of the account that signs out: the next
    // account starts on the list.
    connect(controller, &Controller::SglLogout, this, [this] {
        if (ui->stackedWidget->currentIndex() == 2)
            ui->stackedWidget->setCurrentIndex(1);
    });
    connect(table->SignalEmitter(), &TmplTableSignalEmitter::SglCheckStateChanged, this,
            &WgtVendrelUnderway::SlotTableCheckStateChanged);
    connect(ui->btnBatchConfirm, &QToolButton::clicked, this, &WgtVendrelUnderway::SlotBtnBatchConfirm);

    // Restored before the signal is connected, so loading the setting neither writes it back nor
    // refreshes the form.
    ui->cbFold->setChecked(Settings::Instance()->Get(Controller::ModuleKey(), kFoldKey) == "1");
    connect(ui->cbFold, &QCheckBox::stateChanged, this, [this] {
        Settings::Instance()->Set(Controller::ModuleKey(), kFoldKey, ui->cbFold->isChecked() ? "1" : "0");
        SlotUpdateForm();
        // Folding can show or hide the arrow column, so the columns are adjusted after the refresh
        // has decided that.
        table->AdjustColumns();
    });
}

WgtVendrelUnderway::~WgtVendrelUnderway()
{
    delete ui;
}

void WgtVendrelUnderway::UploadNewTask(pb::AppType appType, const QString& tmpDir, const QString& cloneTaskId)
{
    LOG(INFO) << "上传新任务 " << appType << " " << tmpDir.toStdString() << " " << cloneTaskId.toStdString();
    const auto upload = Model::TaskUpload::New(appType, tmpDir, cloneTaskId);
    // The new upload goes to the top. Its row is in place before the job is pushed, so a refresh
    // set off by the upload already includes it.
    rows.prepend(Model::TaskUnderway::New(upload));
    SlotUpdateForm();
    Uploader::Instance()->Push(upload);
}

void WgtVendrelUnderway::SlotUnderwayTaskChanged(QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>> tasks)
{
    QSet<QString> arrived;
    for (const auto& task : tasks)
        if (task)
            arrived.insert(QString::fromUtf8(task->upload_task_id().c_str()));
    // An arrived upload forces a rebuild even when the service's list equals the last one, since
    // its upload row still has to go.
    const bool uploadArrived = std::any_of(rows.cbegin(), rows.cend(), [&arrived](const Row& row) {
        return row->isUpload && arrived.contains(row->GetTaskId());
    });
    // Nothing new (another list changed, say): no rows to make, filter or lay
    // out again.
    if (!uploadArrived && SameTasks(tasks, listed))
        return;
    listed = tasks;
    // The new order is the remaining uploads first, then the service's tasks as listed. Old render
    // rows are not carried over but made anew from the records.
    QList<Row> kept;
    for (const Row& row : rows) {
        if (!row->isUpload)
            continue;
        const QString id = row->GetTaskId();
        if (arrived.contains(id)) {
            // The service has the task now: its upload job and folder go.
            Uploader::Instance()->Delete(id, false);
            continue;
        }
        kept << row;
    }
    QList<Model::TaskRender::Type> renders;
    for (const auto& task : tasks) {
        if (!task)
            continue;
        const auto render = Model::TaskRender::NewTask(task);
        renders << render;
        kept << Model::TaskUnderway::New(render);
    }
    rows = kept;
    ui->wgtTaskSlave->SetTasks(renders);
    SlotUpdateForm();
}

void WgtVendrelUnderway::SlotUpdateForm()
{
    // Uploads marked as cleaned leave `rows` here, so the mark takes effect at the next refresh.
    rows.erase(std::remove_if(rows.begin(), rows.end(), IsCleaned), rows.end());

    const bool fold = ui->cbFold->isChecked();
    QList<Row> working;
    bool hideArrows = true;
    if (fold) {
        QList<Model::TaskRender::Type> renders;
        for (const Row& row : rows) {
            if (row->isUpload)
                working << row;
            else
                renders << row->render;
        }
        // Grouping makes new rows, so the open groups are remembered by id from the rows still in
        // the table. This must happen before SetData replaces them.
        QSet<QString> expanded;
        for (const Row& row : table->Rows())
            if (!row->isUpload && row->render && row->render->isGroup && row->render->expanded)
                expanded.insert(row->GetTaskId());
        for (const auto& render : Model::TaskRender::Group(renders, expanded))
            working << Model::TaskUnderway::New(render);
        // An unchanged row count is taken to mean that nothing was grouped, and the arrow column
        // is hidden. Ten rows that come back as ten need no arrows; eight or eleven do.
        hideArrows = working.size() == rows.size();
    } else {
        // The render objects outlive the folded view, so a member mark it left must not carry over
        // into the flat one.
        for (const Row& row : rows)
            if (!row->isUpload && row->render)
                row->render->inExpandedGroup = false;
        working = rows;
    }

    const QString query = ui->leQuery->text().trimmed();
    // An app type of -1 lets every type through. Paging below counts only the rows that pass both
    // filters.
    const int appType = Controller::Instance()->GetAppType();
    QList<Row> shown;
    for (const Row& row : working)
        if (row->Match(query) && (appType == -1 || row->GetAppType() == appType))
            shown << row;

    // The page count rounds up: 45 rows at 20 a page give 44 / 20 + 1 = 3, and 40 give 39 / 20 + 1
    // = 2. The current page is clamped to that count and to at least 1, so a search that leaves 15
    // rows moves page 3 back to page 1, and no rows at all still give a valid slice.
    Pager::Data page = ui->wgtPager->GetData();
    page.pageSize = std::max(1, page.pageSize);
    page.totalCount = shown.size();
    page.pageCount = (page.totalCount - 1) / page.pageSize + 1;
    page.currentPage = std::max(1, std::min(page.currentPage, page.pageCount));
    ui->wgtPager->SetData(page);

    // Checks are carried over by id because positions shift: a prepended upload moves a checked
    // row from 0 to 1. Only checks in the table are known, so a row that is not on the new page
    // loses its check.
    QSet<QString> checkedIds;
    for (const Row& row : table->CheckedRows())
        checkedIds.insert(row->GetTaskId());
    // Pages count from 1: page 2 at 20 a page starts at index 20, and mid() cuts the last page
    // short.
    const QList<Row> slice = shown.mid(page.pageSize * (page.currentPage - 1), page.pageSize);
    QSet<int> checked;
    for (int i = 0; i < slice.size(); ++i)
        if (checkedIds.contains(slice[i]->GetTaskId()))
            checked.insert(i);
    table->SetData(slice, checked);

    const bool real = Controller::Instance()->GetShowRealConsume();
    table->setColumnHidden(ColumnVirtualConsume, real);
    table->setColumnHidden(ColumnRealConsume, !real);
    table->setColumnHidden(ColumnArrow, hideArrows);

    // This looks at `rows`, not `shown`: a search without a match keeps the list page and its
    // search field, while a truly empty list also leaves the frame page.
    if (rows.isEmpty()) {
        table->setRowCount(0);
        ui->stackedWidget->setCurrentIndex(0);
        return;
    }
    // Only the empty page is left here; switching without this check would throw the user out of
    // an open frame page at every refresh.
    if (ui->stackedWidget->currentIndex() == 0)
        ui->stackedWidget->setCurrentIndex(1);
    ArrangeRows(fold);
}

void WgtVendrelUnderway::ArrangeRows(bool fold)
{
    // Spans belong to row positions, not tasks, so those of the previous fill would merge cells of
    // the wrong rows.
    table->clearSpans();
    const QList<Row>& shown = table->Rows();
    for (int i = 0; i < shown.size() && i < table->rowCount(); ++i) {
        const Row& row = shown[i];
        const bool member = !row->isUpload && row->render && row->render->inExpandedGroup;
        // Uploads cannot be checked, nor can members of an open group: the group's own box stands
        // for them, and SlotBtnBatchConfirm walks its tasks.
        const bool boxless = row->isUpload || (fold && member);
        // The view deletes a removed box later: hide it now.
        if (QWidget* box = table->cellWidget(i, 0); box && boxless)
            box->hide();
        // Fold off: every render row can be checked, also in a row whose box
        // an upload or member row had taken before.
        table->RemoveCheckBox(i, boxless);
        if (row->isUpload)
            continue;
        if (!fold || !row->render)
            continue;
        // A member merges columns 2 and 3, an ungrouped task columns 1 and 2; a group row keeps
        // its cells apart.
        if (member)
            table->setSpan(i, 2, 1, 2);
        else if (!row->render->isGroup)
            table->setSpan(i, 1, 1, 2);
    }
}

void WgtVendrelUnderway::SlotTableDoubleClicked(int row)
{
    const Row item = table->Row(row);
    if (item->isUpload || !item->render)
        return;
    if (item->render->isGroup) {
        // The flag is flipped on the table's row, which is where SlotUpdateForm looks up the open
        // groups when it regroups.
        item->render->expanded = !item->render->expanded;
        SlotUpdateForm();
        return;
    }
    SlotShowSlave(item->render);
}

void WgtVendrelUnderway::SlotTableContextMenuRequest(const QPoint& pos)
{
    // The row under the pointer, not the current one: a right-click on a
    // cell widget does not move the current row. Below the rows: no menu.
    const int row = table->rowAt(pos.y());
    if (row < 0 || row >= table->Rows().size())
        return;
    const Row item = table->Row(row);
    if (item->isUpload || !item->render)
        return;
    // This widget is itself connected to the signal, so a right-click and a master card's menu
    // button lead to the same SlotShowContextMenu.
    emit Controller::Instance()->SglUnderwayContextMenuRequest(item->render);
}

void WgtVendrelUnderway::SlotShowSlave(Model::TaskRender::Type task)
{
    // The task is set before the page is switched, so the frame page does not come up with the
    // previous one.
    ui->wgtTaskSlave->SetCurrentTask(task);
    ui->stackedWidget->setCurrentIndex(2);
}

void WgtVendrelUnderway::SlotTableCheckStateChanged()
{
    // Any checked row shows the button, even if none waits for test frames; SlotBtnBatchConfirm
    // sorts that out.
    ui->btnBatchConfirm->setVisible(!table->CheckedRows().isEmpty());
}

void WgtVendrelUnderway::SlotBtnBatchConfirm()
{
    // Collects only tasks waiting for test frames. A checked group contributes its waiting members
    // instead of its own id: a group of four with two waiting adds two ids.
    QStringList ids;
    for (const Row& row : table->CheckedRows()) {
        if (row->isUpload || !row->render)
            continue;
        if (row->render->isGroup) {
            if (!row->render->group)
                continue;
            for (const auto& member : row->render->group->tasks)
                if (WaitsForTestFrames(member))
                    ids << member->GetTaskId();
        } else if (WaitsForTestFrames(row->render)) {
            ids << row->GetTaskId();
        }
    }
    // With nothing waiting among the checked rows, no request is sent.
    if (!ids.isEmpty())
        Session::Instance()->BatchConfirmTestFrame(ids);
}
