/*
 * Shows the frame jobs of one task next to a list of tasks. SetCurrentTask or a pick in the list
 * sets currentMaster; SlotUpdateMasterView then filters and pages the list, and
 * SlotUpdateSlaveView fills the overview or requests the frames of the current tab. The call runs
 * on a worker thread, its reply is handled on the GUI thread, and a reply overtaken by a newer
 * request is dropped. ApplySlaves either shows a reply through ShowSlaves or, while opening is
 * set, moves on to the next tab. Without a master the update slots do nothing.
 */
#include "WgtVendrelTaskSlave.h"

#include "ui_WgtVendrelTaskSlave.h"

#include <QClipboard>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QSet>
#include <QToolButton>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <Utils/OpenLink.h>
#include <Utils/ToolTip.h>

#include <glog/logging.h>

#include "Controller/Controller.h"
#include "Download/WgtTaskSlaveDownloader.h"
#include "Model/TaskFiles.h"
#include "Session/Session.h"
#include "TaskEditor/WgtNodeTypeSelector.h"

namespace {

using Reply = bs::FindTaskSlaveListResp;

// Kept as int, the type in which the batch filters receive a status.
constexpr int kSucceed = pb::TASK_SLAVE_STATUS_SUCCESS;
constexpr int kFailure = pb::TASK_SLAVE_STATUS_FAILURE;
constexpr int kVirtualColumn = 7;
constexpr int kRealColumn = 8;

QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

// Integer page count of `total` entries; an empty list still has one page.
int PageCount(int total, int pageSize)
{
    // With 10 per page, 10 entries give 1 page and 11 give 2. The size must not be 0; both callers
    // raise it to at least 1.
    return (total - 1) / pageSize + 1;
}

// The task record of a master row; null for a group row.
const bs::SyncAssetResp_TaskAsset_TaskInfo* RecordOf(const Model::TaskRender::Type& master)
{
    // The pointer is borrowed from the row and must not outlive it.
    return master && !master->isGroup ? master->task.get() : nullptr;
}

// Fits cells with a default constructor. A cell that needs arguments, such as StatusLabel, gets
// its header item written out instead.
template <class Cell>
std::shared_ptr<TmplTableHeaderItem> Column(const QString& title, int width)
{
    return std::make_shared<TmplTableHeaderItem>(
        title, [] { return new Cell(); }, width, 13, Qt::AlignHCenter);
}

} // namespace

WgtVendrelTaskSlave::WgtVendrelTaskSlave(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelTaskSlave)
{
    ui->setupUi(this);
    // Scene names, ids and folders come from the customer and the service:
    // never markup.
    for (QLabel* label : ui->wgtTaskInfo->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    connect(ui->btnReturn, &QToolButton::clicked, this, &WgtVendrelTaskSlave::SlotBtnReturn);
    ui->wgtMasterPager->ShowSimple();

    masterList = new MasterList(this);
    // Cards take the list's width when built, also while the page is hidden:
    // give the list the column's fixed width from the start.
    masterList->setFixedWidth(ui->wgtMasterView->maximumWidth());
    ui->layMasterList->addWidget(masterList);
    Controller* controller = Controller::Instance();
    // These signals can come before a task has been chosen; the slot then returns at once.
    connect(ui->leQuery, &QueryLineEdit::SglTextChanged, this, &WgtVendrelTaskSlave::SlotUpdateMasterView);
    connect(controller, &Controller::SglAppTypeChanged, this, &WgtVendrelTaskSlave::SlotUpdateMasterView);
    connect(ui->wgtMasterPager, &Pager::SglChanged, this, &WgtVendrelTaskSlave::SlotUpdateMasterView);
    connect(masterList, &QListWidget::currentRowChanged, this, &WgtVendrelTaskSlave::SlotMasterListChanged);

    // The status column gets its texts through a callback: the names arrive with the replies, long
    // after these columns are built, so a cell has to look them up when it needs one.
    const QList<std::shared_ptr<TmplTableHeaderItem>> columns = {
        // The three-glyph titles of the frame-number and order-number columns
        // need 48 px with the header's 4 px insets in the installed CJK font.
        Column<FrameNumberLabel>(QStringLiteral("帧序号"), 48),
        std::make_shared<TmplTableHeaderItem>(
            QStringLiteral("状态"),
            [this] { return new StatusLabel([this](pb::TaskSlaveStatus status) { return StatusText(status); }); }, 80,
            13, Qt::AlignHCenter),
        Column<StartTimeLabel>(QStringLiteral("开始时间"), 0),
        Column<CompletedTimeLabel>(QStringLiteral("结束时间"), 0),
        Column<UseTimeLabel>(QStringLiteral("渲染时长"), 0),
        Column<RerenderTimeLabel>(QStringLiteral("重提(次)"), 60),
        Column<VirtualConsumeLabel>(QStringLiteral("消费"), 60),
        Column<RealConsumeLabel>(QStringLiteral("消费"), 60),
        Column<ButtonRerender>(QStringLiteral("重提"), 36),
        Column<ButtonCancel>(QStringLiteral("取消"), 36),
        Column<ButtonDownload>(QStringLiteral("下载"), 36),
        Column<ButtonPreview>(QStringLiteral("预览"), 36),
        Column<ButtonCopyOrder>(QStringLiteral("订单号"), 48),
    };
    slaveTable = new Table(columns, this, 36, 40);
    ui->laySlaveTable->addWidget(slaveTable);
    connect(ui->wgtSlavePager, &Pager::SglChanged, this, &WgtVendrelTaskSlave::SlotUpdateSlaveView);

    // The service names the frame kinds of the first three tabs: a tab is
    // 100 px wide and grows when its text needs more.
    for (const char* text : {"测试帧任务列表", "光子任务列表", "大图任务列表", "失败帧列表", "任务概况"})
        ui->tabBar->Add(QString::fromUtf8(text), QString(), 0, QVariant());
    for (QToolButton* tab : ui->tabBar->findChildren<QToolButton*>())
        tab->setMinimumWidth(100);
    ui->tabBar->SetSpacing(20);
    connect(ui->tabBar, &TabBar::SglChanged, this, [this] {
        // The customer's own choice of tab ends the search for frames.
        opening = false;
        SlotUpdateSlaveView();
    });

    connect(ui->btnCopyTaskId, &QToolButton::clicked, this, &WgtVendrelTaskSlave::CopyTaskId);
    connect(ui->btnOpenResultDir, &QToolButton::clicked, this, &WgtVendrelTaskSlave::OpenResultDir);
    connect(ui->btnCopyFailureFrame, &QToolButton::clicked, this, &WgtVendrelTaskSlave::CopyFailureFrame);
    connect(ui->btnBatchCancel, &QToolButton::clicked, this, &WgtVendrelTaskSlave::BatchCancel);
    connect(ui->btnBatchDownload, &QToolButton::clicked, this, &WgtVendrelTaskSlave::BatchDownload);
    connect(ui->btnBatchRerender, &QToolButton::clicked, this, &WgtVendrelTaskSlave::BatchRerender);
    // The overview's row switches at once. On a frame tab the table follows later: the master
    // update leads to a new request, and ShowSlaves sets the consume columns when the reply is in.
    connect(controller, &Controller::SglShowRealConsumeChanged, this, [this] {
        ShowConsumeRow();
        SlotUpdateMasterView();
    });
    // Page 0 is the empty list, 1 the frame table and 2 the task overview.
    ui->stackedWidget->setCurrentIndex(0);
}

WgtVendrelTaskSlave::~WgtVendrelTaskSlave()
{
    delete ui;
}

// The list is stored even without a master and is shown once SetCurrentTask has set one.
void WgtVendrelTaskSlave::SetTasks(const QList<Model::TaskRender::Type>& tasks)
{
    masterTasks = tasks;
    SlotUpdateMasterView();
}

void WgtVendrelTaskSlave::SetCurrentTask(const Model::TaskRender::Type& task)
{
    // A search text that would filter out the task being opened is cleared.
    if (task && !task->Match(ui->leQuery->text().trimmed())) {
        // The box's own signal would reload before the master is set.
        const QSignalBlocker block(ui->leQuery);
        ui->leQuery->clear();
    }
    currentMaster = task;
    // Opened at a task, the page shows the first frame tab that has frames;
    // the overview stays the overview.
    const int tab = ui->tabBar->CurrentIndex();
    // From a frame tab the search for frames starts over at the first one. A null task leaves
    // opening false, and the update at the end then returns at once.
    opening = task && tab >= TabTestFrame && tab <= TabFailure;
    // A reply kept from an earlier search belongs to another opening and must not be shown for
    // this one.
    openingFirst.reset();
    if (opening)
        SetTabQuietly(TabTestFrame);
    SlotUpdateMasterView();
}

// Moves the tab without SglChanged, whose handler would end the opening search and send a request
// of its own.
void WgtVendrelTaskSlave::SetTabQuietly(int tab)
{
    const QSignalBlocker block(ui->tabBar);
    ui->tabBar->SlotSetCurrent(tab);
}

void WgtVendrelTaskSlave::SlotUpdateMasterView()
{
    if (!currentMaster)
        return;
    const QString query = ui->leQuery->text().trimmed();
    const int appType = Controller::Instance()->GetAppType();
    QList<Model::TaskRender::Type> shown;
    // An app type of -1 lets tasks of every type through.
    for (const auto& task : masterTasks)
        if (task && task->Match(query) && (appType == -1 || task->GetAppType() == appType))
            shown << task;
    // Compared by id rather than by pointer, since SetTasks may have brought new row objects for
    // the same task.
    const QString currentId = currentMaster->GetTaskId();
    int position = -1;
    for (int i = 0; i < shown.size() && position < 0; ++i)
        if (shown[i]->GetTaskId() == currentId)
            position = i;

    Pager::Data page = ui->wgtMasterPager->GetData();
    page.pageSize = std::max(1, page.pageSize);
    page.totalCount = shown.size();
    page.pageCount = PageCount(page.totalCount, page.pageSize);
    // A filter can shorten the list below the page in view: 12 tasks at 5 per page make 3 pages,
    // so page 5 falls back to 3. An empty list stays on page 1.
    page.currentPage = std::max(1, std::min(page.currentPage, page.pageCount));
    ui->wgtMasterPager->SetData(page);

    const int first = page.pageSize * (page.currentPage - 1);
    const QList<Model::TaskRender::Type> slice = shown.mid(first, page.pageSize);
    // On page 2 with 5 per page, first is 5: position 7 gives row 2, while position 3 lies on
    // another page and gives -1. A master filtered out gives -1 too. No card is marked then, yet
    // the right side keeps showing that master.
    const int row = position >= first && position < first + slice.size() ? position - first : -1;
    masterList->SetData(slice, row);
    const QList<WgtVendrelTaskSlaveMaster*> items = masterList->ItemWidgets();
    // Goes through all cards, so the mark is also taken off those that are not current.
    for (int i = 0; i < items.size(); ++i)
        items[i]->SetSelected(i == row);
    SlotUpdateSlaveView();
}

void WgtVendrelTaskSlave::SlotUpdateSlaveView()
{
    if (!currentMaster)
        return;
    if (ui->tabBar->CurrentIndex() == TabOverview) {
        // A frame list still on its way no longer answers what is shown.
        ++lastRequest;
        ShowOverview();
        return;
    }
    RequestSlaves();
}

void WgtVendrelTaskSlave::SlotMasterListChanged(int row)
{
    // Qt reports -1 when the list has no current item; the master stays as it was.
    if (row < 0 || row >= masterList->Rows().size())
        return;
    currentMaster = masterList->Rows().at(row);
    // A pick in the list keeps the tab in use, so there is no search for the first tab with
    // frames.
    opening = false;
    SlotUpdateMasterView();
}

void WgtVendrelTaskSlave::SlotBtnReturn()
{
    // With no master, later updates return early and a reply still on its way is dropped by the
    // check in RequestSlaves.
    currentMaster.reset();
    opening = false;
    emit SglReturn();
}

// Needs a master: SlotUpdateSlaveView and the reply handler both test for one before they get
// here.
void WgtVendrelTaskSlave::RequestSlaves()
{
    bs::FindTaskSlaveListReq request;
    request.set_app_type(currentMaster->GetAppType());
    request.set_master_id(currentMaster->GetTaskId().toStdString());
    const Pager::Data page = ui->wgtSlavePager->GetData();
    request.mutable_page()->set_page_number(page.currentPage);
    request.mutable_page()->set_page_size(page.pageSize);
    // The first three tabs ask by frame type, the light map tab for two types at once; the failure
    // tab asks by status and so spans all types.
    switch (ui->tabBar->CurrentIndex()) {
    case TabTestFrame:
        request.add_task_type(pb::SLAVE_TYPE_TEST_FRAME);
        break;
    case TabLightMap:
        request.add_task_type(pb::SLAVE_TYPE_LIGHT_MAP);
        request.add_task_type(pb::SLAVE_TYPE_LIGHT_MAP_MERGE);
        break;
    case TabPicture:
        request.add_task_type(pb::SLAVE_TYPE_PICTURE);
        break;
    case TabFailure:
        request.add_task_status(pb::TASK_SLAVE_STATUS_FAILURE);
        break;
    default:
        break;
    }

    // The call may take up to its deadline: it runs off the GUI thread, and
    // its reply is used only while nothing newer was asked for this master.
    const quint64 number = ++lastRequest;
    const QString masterId = currentMaster->GetTaskId();
    ++pending;
    // Owned by the page: if the page is destroyed first, the watcher goes with it and the handler
    // does not run.
    auto* watcher = new QFutureWatcher<Reply>(this);
    connect(watcher, &QFutureWatcher<Reply>::finished, this, [this, watcher, number, masterId] {
        watcher->deleteLater();
        // Lowered before the check below, because a reply that gets dropped has come back as well.
        --pending;
        // The number catches a newer request; the master test also catches a change that sends
        // none, such as the return button.
        if (number != lastRequest || !currentMaster || currentMaster->GetTaskId() != masterId)
            return;
        ApplySlaves(watcher->result());
    });
    // Set after the connection, so that even a very quick finish is reported. The worker holds a
    // copy of the request and nothing of the page, which it may outlast.
    watcher->setFuture(QtConcurrent::run([request] { return Session::Instance()->FindTaskSlaveList(request); }));
}

void WgtVendrelTaskSlave::ApplySlaves(const Reply& reply)
{
    // On a failed call the frames already in the table stay, and the search for a tab with frames
    // ends.
    if (!reply.basic().ok()) {
        opening = false;
        LOG(ERROR) << "WgtVendrelTaskSlave::ApplySlaves " << reply.basic().msg();
        return;
    }
    if (opening) {
        // The pager may stand past a short list: the total counts too.
        const bool hasFrames = reply.task_list_size() > 0 || reply.page().total_number() > 0;
        const int tab = ui->tabBar->CurrentIndex();
        // Kept so that the first tab can be shown again without another request if the later ones
        // prove empty too.
        if (!hasFrames && tab == TabTestFrame)
            openingFirst = reply;
        // Each empty tab moves on by one, so the walk ends at TabFailure at the latest. It counts
        // on the frame tabs having consecutive values: with frames under TabPicture alone, the
        // third request finds them.
        if (!hasFrames && tab >= TabTestFrame && tab < TabFailure) {
            SetTabQuietly(tab + 1);
            RequestSlaves();
            return;
        }
        opening = false;
        // Every frame tab was empty: go back to the first one and show the reply kept from it.
        if (!hasFrames && openingFirst) {
            SetTabQuietly(TabTestFrame);
            // Copied out first, since the reset destroys the kept reply.
            const Reply first = *openingFirst;
            openingFirst.reset();
            ShowSlaves(first);
            return;
        }
        openingFirst.reset();
    }
    ShowSlaves(reply);
}

void WgtVendrelTaskSlave::ShowSlaves(const Reply& reply)
{
    // Names are added to those already known, so a status missing from this reply keeps its
    // earlier text. This has to come before the rows are set, as the status cells read the map
    // through StatusText.
    for (const auto& desc : reply.task_status_desc())
        statusDescs[desc.status()] = Utf8(desc.desc());
    QHash<int, QString> types;
    for (const auto& desc : reply.task_type_desc())
        types[desc.type()] = Utf8(desc.desc());
    // A type the reply does not name falls back to the built-in word, so "大图" gives "大图任务列表".
    const auto tabText = [&types](int type, const char* fallback) {
        return types.value(type, QString::fromUtf8(fallback)) + QStringLiteral("任务列表");
    };
    ui->tabBar->SetItemText(TabTestFrame, tabText(pb::SLAVE_TYPE_TEST_FRAME, "测试帧"));
    ui->tabBar->SetItemText(TabLightMap, tabText(pb::SLAVE_TYPE_LIGHT_MAP, "光子"));
    ui->tabBar->SetItemText(TabPicture, tabText(pb::SLAVE_TYPE_PICTURE, "大图"));

    // Check marks follow the frame job, not the row it happens to be in.
    QSet<QString> checkedIds;
    // Read before SetData puts the new rows in place of the ones that carry the marks.
    for (const Row& row : slaveTable->CheckedRows())
        checkedIds.insert(Utf8(row->slave->task_id()));
    QList<Row> rows;
    QSet<int> checked;
    for (const auto& entry : reply.task_list()) {
        if (checkedIds.contains(Utf8(entry.task_id())))
            checked.insert(rows.size());
        // Each row gets its own copy of the entry, because the reply does not outlive the call.
        // The append follows the test above, where rows.size() is still the index this entry will
        // take.
        rows << Model::TaskSlave::New(currentMaster, std::make_shared<bs::FindTaskSlaveListResp_TaskInfo>(entry));
    }
    slaveTable->SetData(rows, checked);
    const bool real = Controller::Instance()->GetShowRealConsume();
    slaveTable->setColumnHidden(kVirtualColumn, real);
    slaveTable->setColumnHidden(kRealColumn, !real);

    Pager::Data page;
    // The pager takes over the service's figures, not those asked for. A size of 0 is raised to 1,
    // as PageCount divides by it.
    page.pageSize = std::max<int>(1, reply.page().page_size());
    page.totalCount = static_cast<int>(reply.page().total_number());
    page.pageCount = PageCount(page.totalCount, page.pageSize);
    // Kept within the pages there are: 25 entries at 10 per page make 3, so a page number of 4
    // becomes 3 and 0 becomes 1.
    page.currentPage = std::max(1, std::min(static_cast<int>(reply.page().page_number()), page.pageCount));
    ui->wgtSlavePager->SetData(page);
    ui->stackedWidget->setCurrentIndex(rows.isEmpty() ? 0 : 1);
}

void WgtVendrelTaskSlave::ShowOverview()
{
    const Model::TaskRender& master = *currentMaster;
    const auto* record = RecordOf(currentMaster);
    // Stands in for a master without group data, so the counts below need no null test.
    const Model::TaskRenderGroup empty;
    const Model::TaskRenderGroup& group = master.group ? *master.group : empty;
    Session* session = Session::Instance();
    const QString none = QStringLiteral("-");
    // A group row has no record of its own: its type, machine and folder stay open.
    ui->labRenderType->setText(record ? session->GetRenderTypeDesc(record->render_type()) : none);
    ui->labNodeType->setText(record ? session->GetNodeTypeDesc(record->node_type()) : none);
    ui->labSceneName->setText(master.GetSceneName());
    ui->labTaskId->setText(master.GetTaskId());
    ui->labOutputDir->setText(record ? Utf8(record->save_dir()) : none);
    ui->labVirtualConsume->setText(master.GetVirtualConsume());
    ui->labRealConsume->setText(master.GetRealConsume());
    ShowConsumeRow();
    // A task brings its own counts; a group row has the sums over its tasks.
    const int total = record ? record->number_of_total() : group.totalFrames;
    const int succeed = record ? record->number_of_succeed() : group.succeedFrames;
    const int failure = record ? record->number_of_failure() : group.failureFrames;
    ui->labTotalNumber->setText(QStringLiteral("总帧数: ") + QString::number(total));
    ui->labSucceedNumber->setText(QStringLiteral("成功: ") + QString::number(succeed));
    ui->labFailureNumber->setText(QStringLiteral("失败: ") + QString::number(failure));
    // The count and its copy button appear only when there are failures.
    ui->labFailureNumber->setVisible(failure != 0);
    ui->btnCopyFailureFrame->setVisible(failure != 0);
    ui->stackedWidget->setCurrentIndex(2);
}

// Apart from ShowOverview, the change of the consume setting calls this directly, so it must not
// depend on a master.
void WgtVendrelTaskSlave::ShowConsumeRow()
{
    const bool real = Controller::Instance()->GetShowRealConsume();
    ui->wgtRealConsume->setVisible(real);
    ui->wgtVirtualConsume->setVisible(!real);
}

QString WgtVendrelTaskSlave::StatusText(pb::TaskSlaveStatus status)
{
    // A status not named by any reply so far reads as empty. The lookup also stores that empty
    // entry, which a later reply can overwrite.
    return statusDescs[status];
}

// The batch actions differ in the status test they pass as take. With one succeeded, one failed
// and one unfinished job checked, download gets the first, rerender the first two and cancel the
// third.
QStringList WgtVendrelTaskSlave::CheckedSlaveIds(const std::function<bool(int status)>& take) const
{
    QStringList ids;
    for (const Row& row : slaveTable->CheckedRows())
        if (row && row->slave && take(row->slave->task_status()))
            ids << Utf8(row->slave->task_id());
    return ids;
}

void WgtVendrelTaskSlave::BatchDownload()
{
    const QStringList ids = CheckedSlaveIds([](int status) { return status == kSucceed; });
    // A group row has no record, so the batch actions do nothing for it, as they do when no
    // checked job fits.
    if (ids.isEmpty() || !RecordOf(currentMaster))
        return;
    // Maps job ids to frame names for the downloader. It covers all checked rows, so it can hold
    // ids that are not in the list.
    QHash<QString, QString> names;
    for (const Row& row : slaveTable->CheckedRows())
        if (row && row->slave)
            names.insert(Utf8(row->slave->task_id()), FrameName(*row->slave));
    WgtTaskSlaveDownloader::Run(currentMaster, ids, names);
}

void WgtVendrelTaskSlave::BatchRerender()
{
    const QStringList ids = CheckedSlaveIds([](int status) { return status == kSucceed || status == kFailure; });
    if (ids.isEmpty() || !RecordOf(currentMaster))
        return;
    Session::Instance()->RerenderTask(currentMaster->GetTaskId().toStdString(), ids,
                                      &WgtNodeTypeSelector::ChooseForRerender);
}

void WgtVendrelTaskSlave::BatchCancel()
{
    // Defined by exclusion, so a status this code does not know counts as one that can be
    // cancelled.
    const QStringList ids = CheckedSlaveIds([](int status) { return status != kSucceed && status != kFailure; });
    if (ids.isEmpty() || !RecordOf(currentMaster))
        return;
    Session::Instance()->CancelTaskSlave(currentMaster->GetTaskId().toStdString(), ids);
}

void WgtVendrelTaskSlave::CopyTaskId()
{
    // Taken from the label, so the copy is exactly the id on display.
    QGuiApplication::clipboard()->setText(ui->labTaskId->text());
    ToolTip::Show(ui->btnCopyTaskId, QStringLiteral("已复制"), 1);
}

void WgtVendrelTaskSlave::OpenResultDir()
{
    const auto* record = RecordOf(currentMaster);
    if (!record)
        return;
    // The service names the folder in its Windows form, as the download hub
    // reads it; a folder of no local form opens nothing.
    const QString dir = Model::TaskFiles::SaveDirFolder(Utf8(record->save_dir()).replace('\\', '/'));
    if (!dir.isEmpty())
        OpenLinkOrSay(this, QUrl::fromLocalFile(dir));
}

void WgtVendrelTaskSlave::CopyFailureFrame()
{
    // A group row has no record, and its id is not sent to the session.
    if (RecordOf(currentMaster))
        Session::Instance()->CopyFailureFrame(currentMaster->GetTaskId().toStdString());
}
