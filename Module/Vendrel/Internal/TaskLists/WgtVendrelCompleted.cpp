/*
 * Runs a page with three stacked views: 0 is empty, 1 the task table, 2 the frames of one task. A
 * new list from the controller is first compared with the old one for the notice, then turned into
 * render rows, and SlotUpdateForm rebuilds the table from them. Search, paging, folding, app type
 * and the choice of consumption column all lead to that same slot, which reads their present state
 * instead of taking arguments. Table events go on to the session, the controller or the frame
 * view.
 */
#include "WgtVendrelCompleted.h"

#include "ui_WgtVendrelCompleted.h"

#include <QSet>

#include <Utils/Settings.h>

#include "Controller/Controller.h"
#include "Session/Session.h"
#include "TaskRenderView.h"
#include "WgtVendrelCompletedOperate.h"
#include "WgtVendrelCompletedRealConsume.h"
#include "WgtVendrelNotify.h"
#include "WgtVendrelTaskSlave.h"

namespace {

const char kFoldKey[] = "completed_fold";
// Table positions, counted with the check box as 0 and the arrow as 1. They hold for Columns with
// the duration column; without it both would be one lower.
constexpr int kVirtualConsumeColumn = 9;
constexpr int kRealConsumeColumn = 10;
// Sort orders as the controller takes them; the combo box carries them as item data.
constexpr int kOrderBySubmit = 10;
constexpr int kOrderByCompletion = 20;

// The user whose completed list the page last received, for the whole
// process: the first list of another user announces nothing.
int& RememberedUser()
{
    static int user = -1;
    return user;
}

// Reads up to the first null byte, as c_str() gives no length.
QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

// A title indented with blanks stands where the check-box column is hidden,
// at the table's left border.
int LeadingBlanks(const QString& title)
{
    // Two blanks before the title give 2; a title of blanks only gives its whole length.
    int count = 0;
    while (count < title.size() && title.at(count) == QLatin1Char(' '))
        ++count;
    return count;
}

} // namespace

// Each entry pairs a title with a lambda that makes one cell widget. The lambdas hold copies of
// `refresh` and of the blank count, so they stay usable after the arguments are gone.
QList<std::shared_ptr<TmplTableHeaderItem>> WgtVendrelCompleted::Columns(const std::function<void()>& refresh,
                                                                         const QString& sceneTitle, bool withDuration,
                                                                         const std::function<QWidget*()>& operate)
{
    using Item = TmplTableHeaderItem;
    const auto left = static_cast<int>(Qt::AlignLeft);
    const auto centre = static_cast<int>(Qt::AlignHCenter);
    QList<std::shared_ptr<Item>> columns = {
        std::make_shared<Item>(
            "", [refresh] { return new GroupArrow(refresh); }, 20, 14, left),
        std::make_shared<Item>(
            sceneTitle,
            [blanks = LeadingBlanks(sceneTitle)] {
                auto* cell = new SceneNameLabel();
                cell->SetLeadingBlanks(blanks);
                return cell;
            },
            0, 14, left),
        std::make_shared<Item>(
            QStringLiteral("   相机/层"), [] { return new CameraNameLabel(); }, 0, 14, left),
        std::make_shared<Item>(
            QStringLiteral("   渲染范围"), [] { return new RenderRangeLabel(); }, 0, 14, left),
        std::make_shared<Item>(
            QStringLiteral("成功|失败"), [] { return new WgtFrameStatistics(); }, 80, 14, centre),
        std::make_shared<Item>(
            QStringLiteral("已下载"), [] { return new WgtVendrelCompletedSyncDownload(); }, 100, 14, centre),
        std::make_shared<Item>(
            QStringLiteral("提交时间"), [] { return new CreateTimeLabel(); }, 90, 14, centre),
    };
    if (withDuration)
        // 110 px: a duration such as "12时20分30秒" fits the installed CJK
        // font with room left from the submit time beside it.
        columns << std::make_shared<Item>(
            QStringLiteral("渲染时长"), [] { return new RenderDurationLabel(); }, 110, 14, centre);
    // Both consumption columns bear the same title, as Refresh shows one of them at a time.
    columns << std::make_shared<Item>(
                   QStringLiteral("消费"), [] { return new VirtualConsumeLabel(); }, 80, 14, centre)
            << std::make_shared<Item>(
                   QStringLiteral("消费"), [] { return new WgtVendrelCompletedRealConsume(); }, 80, 14, centre)
            << std::make_shared<Item>(QStringLiteral("操作"), operate, 120, 14, centre);
    return columns;
}

WgtVendrelCompleted::WgtVendrelCompleted(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtVendrelCompleted)
{
    ui->setupUi(this);
    const auto columns = Columns([this] { SlotUpdateForm(); }, QStringLiteral("场景"), true,
                                 [] { return new WgtVendrelCompletedOperate(); });
    table = new Table(columns, this, 42, 56);
    ui->layTable->addWidget(table);

    Controller* controller = Controller::Instance();
    connect(table->SignalEmitter(), &TmplTableSignalEmitter::SglCheckStateChanged, this,
            &WgtVendrelCompleted::SlotTableCheckStateChanged);
    connect(controller, &Controller::SglAppTypeChanged, this, &WgtVendrelCompleted::SlotUpdateForm);
    connect(ui->leQuery, &QueryLineEdit::SglTextChanged, this, &WgtVendrelCompleted::SlotUpdateForm);
    connect(controller, &Controller::SglShowRealConsumeChanged, this, &WgtVendrelCompleted::SlotUpdateForm);
    connect(ui->wgtPager, &Pager::SglChanged, this, &WgtVendrelCompleted::SlotUpdateForm);
    connect(ui->btnBatchDelete, &QToolButton::clicked, this, &WgtVendrelCompleted::SlotBtnBatchDelete);
    connect(table, &QTableWidget::cellDoubleClicked, this, &WgtVendrelCompleted::SlotTableDoubleClicked);
    connect(ui->wgtTaskSlave, &WgtVendrelTaskSlave::SglReturn, this, [this] { ui->stackedWidget->setCurrentIndex(1); });
    // The frame page shows one task of the account that signs out: the next
    // account starts on the list.
    connect(controller, &Controller::SglLogout, this, [this] {
        if (ui->stackedWidget->currentIndex() == 2)
            ui->stackedWidget->setCurrentIndex(1);
    });
    connect(table, &QWidget::customContextMenuRequested, this, &WgtVendrelCompleted::SlotTableContextMenuRequest);
    connect(controller, &Controller::SglCompletedTaskChanged, this, &WgtVendrelCompleted::SlotCompletedTaskChanged);
    connect(controller, &Controller::SglCompletedContextMenuRequest, this, &WgtVendrelCompleted::SlotShowContextMenu);

    ui->cbOrder->addItem(QStringLiteral("按完成时间排序"), kOrderByCompletion);
    ui->cbOrder->addItem(QStringLiteral("按提交时间排序"), kOrderBySubmit);
    // Index 1 is the submit order because of the order of the two addItem calls above; another
    // stored value selects completion.
    ui->cbOrder->setCurrentIndex(controller->GetTaskOrderBy() == kOrderBySubmit ? 1 : 0);
    ui->cbFold->setChecked(Settings::Instance()->Get(Controller::ModuleKey(), kFoldKey) == "1");
    // Connected after the initial state: construction writes nothing back.
    connect(ui->cbOrder, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { Controller::Instance()->SetTaskOrderBy(ui->cbOrder->currentData().toInt()); });
    connect(ui->cbFold, &QCheckBox::stateChanged, this, [this] {
        Settings::Instance()->Set(Controller::ModuleKey(), kFoldKey, ui->cbFold->isChecked() ? "1" : "0");
        SlotUpdateForm();
        // Comes after the refresh, which may have hidden or shown the arrow column.
        table->AdjustColumns();
    });
}

WgtVendrelCompleted::~WgtVendrelCompleted()
{
    // Frees only the struct of pointers; the widgets are children of the page and go with it.
    delete ui;
}

// The order matters: AnnounceNewTasks compares `records` with the old `tasks`, so it runs before
// they are cleared. A list for another user only stores that user; from the next list on, new
// tasks are announced.
void WgtVendrelCompleted::SlotCompletedTaskChanged(TaskList records)
{
    const int user = Session::Instance()->GetUserId();
    if (user == RememberedUser())
        AnnounceNewTasks(records);
    else
        RememberedUser() = user;
    tasks.clear();
    for (const auto& record : records)
        tasks << Model::TaskRender::NewTask(record);
    ui->wgtTaskSlave->SetTasks(tasks);
    SlotUpdateForm();
}

void WgtVendrelCompleted::AnnounceNewTasks(const TaskList& records) const
{
    // Ids compare as the service's bytes.
    QSet<QByteArray> known;
    for (const Row& row : tasks)
        known.insert(QByteArray::fromStdString(row->task->task_id()));
    QStringList blocks;
    for (const auto& record : records) {
        if (known.contains(QByteArray::fromStdString(record->task_id())))
            continue;
        blocks << QString("场景：%1\n相机：%2\n成功：%3\n失败：%4")
                      .arg(Utf8(record->scene_name()), Utf8(record->camera_name()))
                      .arg(record->number_of_succeed())
                      .arg(record->number_of_failure());
    }
    // All new tasks share one notice, their blocks parted by a blank line; without new tasks there
    // is none.
    if (!blocks.isEmpty())
        WgtVendrelNotify::Show(QStringLiteral("任务完成"), blocks.join("\n\n"));
}

void WgtVendrelCompleted::SlotUpdateForm()
{
    const bool hasTasks = TaskRenderView::Refresh(table, ui->wgtPager, tasks, ui->cbFold->isChecked(),
                                                  ui->leQuery->text(), {kVirtualConsumeColumn, kRealConsumeColumn});
    // Leaves an open frame view alone while tasks remain: only the empty view gives way to the
    // table.
    if (!hasTasks)
        ui->stackedWidget->setCurrentIndex(0);
    else if (ui->stackedWidget->currentIndex() == 0)
        ui->stackedWidget->setCurrentIndex(1);
}

void WgtVendrelCompleted::SlotTableCheckStateChanged()
{
    ui->btnBatchDelete->setHidden(table->CheckedRows().isEmpty());
}

// A group row flips its flag and refreshes: Build finds the flag on the rows still in the table
// and opens or closes the group. A task row opens its frame view.
void WgtVendrelCompleted::SlotTableDoubleClicked(int row)
{
    const Row task = table->Row(row);
    if (task->isGroup) {
        task->expanded = !task->expanded;
        SlotUpdateForm();
        return;
    }
    SlotShowSlave(task);
}

void WgtVendrelCompleted::SlotBtnBatchDelete()
{
    QStringList ids;
    // A checked group stands for its tasks: one with three tasks adds three ids.
    for (const Row& row : table->CheckedRows()) {
        if (row->isGroup) {
            for (const Row& member : row->group->tasks)
                ids << Utf8(member->task->task_id());
        } else if (row->task) {
            ids << Utf8(row->task->task_id());
        }
    }
    Session::Instance()->DeleteTask(ids);
}

void WgtVendrelCompleted::SlotShowSlave(Model::TaskRender::Type task)
{
    ui->wgtTaskSlave->SetCurrentTask(task);
    ui->stackedWidget->setCurrentIndex(2);
}

void WgtVendrelCompleted::SlotTableContextMenuRequest(const QPoint& pos)
{
    // The row under the pointer: a right-click on a cell widget does not
    // move the table's current row.
    const int row = table->rowAt(pos.y());
    // rowAt gives -1 below the last row, where no menu opens.
    if (row < 0 || row >= table->Rows().size() || row >= table->rowCount())
        return;
    // Comes back to this page through the constructor's connection to SlotShowContextMenu.
    emit Controller::Instance()->SglCompletedContextMenuRequest(table->Row(row));
}
