/*
 * Lists scene analysis tasks in a filtered, paged table and hands each new one to the Analyzer.
 * Tasks enter from scene files grouped by suffix, from the cloud dialog, or from the service's
 * records, and all are kept in `tasks`, new local ones in front and synced ones at the end.
 * SlotUpdateForm derives the visible page from that list again whenever the tasks, the query, the
 * app type or the pager change, so other methods change the list and then call it. Task fields are
 * read here under the task's Lock(). A batch upload takes tasks out of the Analyzer and passes
 * them on through the controller's SglUploadNewTask.
 */
#include "WgtVendrelAnalysis.h"

#include "ui_WgtVendrelAnalysis.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QMouseEvent>
#include <QSet>
#include <QToolButton>

#include <Utils/FilePicker.h>
#include <Utils/Settings.h>

#include "Analysis/Analyzer.h"
#include "Controller/Controller.h"
#include "Session/Session.h"
#include "TaskEditor/WgtUseCloudAnalyse.h"
#include "TaskEditor/WgtVendrelRenderEnvSelector.h"
#include "WgtVendrelAnalysisOperate.h"
#include "WgtVendrelAnalysisProgress.h"

namespace {

using Task = Model::TaskAnalysis::Type;

// Takes the task's lock itself, so BatchUpload calls it before opening its own locked block.
bool Submittable(const Task& task)
{
    auto lock = task->Lock();
    return task->status == 6 || task->status == 4;
}

} // namespace

WgtVendrelAnalysis::FileNameLabel::FileNameLabel()
{
    // Mouse events pass through the cell to the table below, so a double click on a name still
    // reaches the viewport that eventFilter watches. The status and time cells do the same.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Names come from the customer's files and the service: never markup.
    setTextFormat(Qt::PlainText);
}

void WgtVendrelAnalysis::FileNameLabel::SetData(const Task& task)
{
    auto lock = task->Lock();
    // A long name is cut with "…", whole in the tool tip the table shows.
    SetFullText((task->isCloud || task->isSync ? QStringLiteral("[云]") : QString()) + task->fileName);
}

WgtVendrelAnalysis::StatusWidget::StatusWidget()
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WgtVendrelAnalysis::StatusWidget::SetData(const Task& task)
{
    const ::StatusStyle style = task->StatusStyle();
    // The pair holds colour, then label.
    Update(style.second, style.first);
}

WgtVendrelAnalysis::CreateTimeLabel::CreateTimeLabel()
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignCenter);
}

void WgtVendrelAnalysis::CreateTimeLabel::SetData(const Task& task)
{
    qint64 created = 0;
    {
        // The lock covers only the copy; formatting and setText run without it.
        auto lock = task->Lock();
        created = task->createTime;
    }
    // Zero or less means no start time is known and gives a dash; formatted, it would show a date
    // around the epoch.
    setText(created <= 0 ? QStringLiteral("-")
                         : QDateTime::fromSecsSinceEpoch(created).toLocalTime().toString("MM-dd hh:mm:ss"));
}

WgtVendrelAnalysis::WgtVendrelAnalysis(QWidget* parent)
    : QWidget(parent)
    , btnUseCloud(new QToolButton(this))
    , ui(new Ui::WgtVendrelAnalysis)
{
    ui->setupUi(this);
    btnUseCloud->setObjectName("btnUseCloud");
    btnUseCloud->setText(QStringLiteral("云解析"));
    // The button was created before setupUi made its siblings, which therefore lie above it.
    // Without the raise they could cover it, as it floats outside the layouts and is placed by
    // resizeEvent.
    btnUseCloud->raise();
    connect(btnUseCloud, &QToolButton::clicked, this, &WgtVendrelAnalysis::SlotUseCloudAnalysis);

    // Page 0 is the hint for an empty list, page 1 the table; SlotUpdateForm switches between
    // them.
    ui->stackedWidget->setCurrentIndex(0);
    ui->labEmptyText->setText(
        QStringLiteral("双击此界面选择工程文件，或将保存后的工程文件拖拽到此界面开始解析上传。\n\n当前已支持文件：\n") +
        Controller::AllSceneSuffixes().join(" "));

    // A column carries a function that makes its cell widget, not a widget, so the table can
    // create as many as its rows need.
    const QList<std::shared_ptr<TmplTableHeaderItem>> columns = {
        std::make_shared<TmplTableHeaderItem>(
            QStringLiteral("文件名称"), [] { return new FileNameLabel(); }, 0, 14, Qt::AlignLeft),
        std::make_shared<TmplTableHeaderItem>(
            QStringLiteral("状态"), [] { return new StatusWidget(); }, 140, 14, Qt::AlignLeft),
        std::make_shared<TmplTableHeaderItem>(
            QStringLiteral("进度"), [] { return new WgtVendrelAnalysisProgress(); }, 140, 14, Qt::AlignHCenter),
        std::make_shared<TmplTableHeaderItem>(
            QStringLiteral("开始时间"), [] { return new CreateTimeLabel(); }, 140, 14, Qt::AlignHCenter),
        std::make_shared<TmplTableHeaderItem>(
            QStringLiteral("操作"), [] { return new WgtVendrelAnalysisOperate(); }, 220, 14, Qt::AlignHCenter),
    };
    table = new Table(columns, this, 42, 56);
    // Mouse events on a table go to its viewport, so a double click there has to be caught by a
    // filter.
    table->viewport()->installEventFilter(this);
    ui->layTable->addWidget(table);
    ui->btnBatchUpload->hide();

    Controller* controller = Controller::Instance();
    connect(table->SignalEmitter(), &TmplTableSignalEmitter::SglCheckStateChanged, this,
            &WgtVendrelAnalysis::SlotTableCheckStateChanged);
    connect(controller, &Controller::SglAnalysisTaskUpdated, this, &WgtVendrelAnalysis::SlotUpdateForm);
    connect(controller, &Controller::SglAppTypeChanged, this, &WgtVendrelAnalysis::SlotUpdateForm);
    connect(ui->leQuery, &QueryLineEdit::SglTextChanged, this, &WgtVendrelAnalysis::SlotUpdateForm);
    connect(ui->wgtPager, &Pager::SglChanged, this, &WgtVendrelAnalysis::SlotUpdateForm);
    connect(ui->btnBatchUpload, &QToolButton::clicked, this, &WgtVendrelAnalysis::BatchUpload);
    connect(controller, &Controller::SglCloudAnalysisTaskChanged, this, &WgtVendrelAnalysis::SlotTaskChanged);
}

WgtVendrelAnalysis::~WgtVendrelAnalysis()
{
    delete ui;
}

// Works in a fixed order: drop cancelled tasks, filter, correct the pager, carry the check marks
// over, then fill the table. The corrected page number decides which rows are cut out, so the
// pager comes before the rows.
void WgtVendrelAnalysis::SlotUpdateForm()
{
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                               [](const Task& task) {
                                   auto lock = task->Lock();
                                   return task->cancelRequested;
                               }),
                tasks.end());
    const QString query = ui->leQuery->text().trimmed();
    const int appType = Controller::Instance()->GetAppType();
    QList<Task> shown;
    for (const Task& task : tasks) {
        auto lock = task->Lock();
        // The query is matched with case, and an empty one matches every name. App type -1 stands
        // for no filter.
        if (task->fileName.contains(query, Qt::CaseSensitive) && (appType == -1 || task->appType == appType))
            shown << task;
    }

    Pager::Data page = ui->wgtPager->GetData();
    // Keeps the page size at 1 or more, as it is the divisor below.
    const int size = std::max(1, page.pageSize);
    // Rounds up: 21 rows at 10 a page give 20 / 10 + 1 = 3, and 20 rows give 19 / 10 + 1 = 2. No
    // rows give -1 / 10 + 1 = 1, since integer division drops the fraction.
    page.pageCount = (static_cast<int>(shown.size()) - 1) / size + 1;
    // When the list shrinks, the current page follows: on page 3 with only 12 rows left at 10 a
    // page, it becomes 2. The outer max keeps it from falling below 1.
    page.currentPage = std::max(1, std::min(page.currentPage, page.pageCount));
    page.totalCount = shown.size();
    page.pageSize = size;
    ui->wgtPager->SetData(page);

    // Check marks are remembered by task id because row numbers shift with each rebuild. They must
    // be read before SetData replaces the rows. A row that is filtered out or on another page
    // loses its mark.
    QSet<QString> checkedKeys;
    for (const Task& task : table->CheckedRows()) {
        auto lock = task->Lock();
        checkedKeys.insert(task->id);
    }
    // Page 3 at 10 a page starts at index 20; mid returns fewer rows on a last page that is not
    // full.
    const QList<Task> rows = shown.mid(size * (page.currentPage - 1), size);
    QSet<int> checked;
    for (int i = 0; i < rows.size(); ++i) {
        auto lock = rows[i]->Lock();
        if (checkedKeys.contains(rows[i]->id))
            checked.insert(i);
    }
    table->SetData(rows, checked);

    // Looks at the whole list, not at the filtered one: a query without hits leaves an empty table
    // in view, and only a list without tasks brings the hint back.
    if (tasks.isEmpty()) {
        table->setRowCount(0);
        ui->stackedWidget->setCurrentIndex(0);
    } else {
        ui->stackedWidget->setCurrentIndex(1);
    }
}

void WgtVendrelAnalysis::SlotTableCheckStateChanged()
{
    const QList<Task> checked = table->CheckedRows();
    // One submittable row among the checked ones is enough to show the button; BatchUpload skips
    // the others.
    ui->btnBatchUpload->setVisible(std::any_of(checked.begin(), checked.end(), Submittable));
}

void WgtVendrelAnalysis::BatchUpload()
{
    if (!Controller::Instance()->ShowQuestion(
            QStringLiteral("批量提交"),
            QStringLiteral("请确保本地设置正确，如不确定，请点击任务列表上的【上传任务】按钮设置参数后提交。"),
            QStringLiteral("提交")))
        return;
    for (const Task& task : table->CheckedRows()) {
        if (!Submittable(task))
            continue;
        QString key;
        QString dir;
        // What the upload needs is copied under the lock, which is released before the Analyzer
        // and the signal's receivers run.
        pb::AppType appType;
        {
            auto lock = task->Lock();
            // As the row's own upload does: the submitted row leaves the
            // list, and a fetched one takes its service task with it.
            task->dismissed = true;
            key = task->id;
            dir = task->resultDir;
            appType = task->appType;
        }
        Analyzer::Instance()->Remove(key);
        emit Controller::Instance()->SglUploadNewTask(appType, dir, "");
    }
}

void WgtVendrelAnalysis::Submit(const QStringList& files)
{
    QMap<QString, QStringList> groups;
    for (const QString& path : files)
        groups["." + path.split('.').last()] << path;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        SubmitGroup(Controller::AppTypeOfSuffix(it.key()), it.value());
}

// The first function fetches the node types, the second handles the reply. One selection serves
// all paths of the group; a failed reply or a cancelled selector adds no task. As each path goes
// in front, the last one ends up on top.
void WgtVendrelAnalysis::SubmitGroup(int appType, const QStringList& paths)
{
    Controller::Instance()->RunWithWait<bs::FindUsableNodeTypeListResp>(
        this, [appType] { return Session::Instance()->FindUsableNodeTypeList(static_cast<pb::AppType>(appType)); },
        [this, appType, paths](bs::FindUsableNodeTypeListResp* reply) {
            if (!reply->basic().ok()) {
                Controller::Instance()->ShowError(QStringLiteral("获取可用机型列表失败"),
                                                  QString::fromUtf8(reply->basic().msg().c_str()));
                return;
            }
            WgtVendrelRenderEnvSelector selector(appType, reply->node_type_list());
            const auto selection = selector.SelectRenderEnv();
            if (!selection)
                return;
            for (const QString& path : paths)
                AddFirst(Model::TaskAnalysis::New(static_cast<pb::AppType>(appType), path, selection));
            FollowAppType(appType);
        });
}

void WgtVendrelAnalysis::SlotUseCloudAnalysis()
{
    WgtUseCloudAnalyse dialog;
    const auto args = dialog.SelectArgs();
    if (!args)
        return;
    AddFirst(Model::TaskAnalysis::NewCloud(static_cast<pb::AppType>(args->appType), args->renderEnvId, args->sceneFile,
                                           args->assetsDirs, args->nodeType, args->projectGroupId, args->workspace));
    // Comes after the task is in the list, so a rebuild caused by the new app type already finds
    // it.
    FollowAppType(args->appType);
}

void WgtVendrelAnalysis::AddFirst(const Task& task)
{
    tasks.prepend(task);
    Analyzer::Instance()->Push(task);
    SlotUpdateForm();
}

// With a filter set, a new task of another app type would be hidden, so the filter moves to its
// type. At -1 all types are in view and it stays.
void WgtVendrelAnalysis::FollowAppType(int appType)
{
    Controller* controller = Controller::Instance();
    if (controller->GetAppType() != -1)
        controller->SetAppType(appType);
}

// Replaces the whole synced part of the list with the given records; local tasks keep their place,
// and an empty list of records just removes the synced rows.
void WgtVendrelAnalysis::SlotTaskChanged(QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>> records)
{
    // The old entries leave the Analyzer before the loop below pushes new tasks for the same
    // records; the other way round, a removal could hit a new one.
    for (const auto& record : records)
        Analyzer::Instance()->Remove(QString::fromUtf8(record->upload_task_id().c_str()));
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                               [](const Task& task) {
                                   auto lock = task->Lock();
                                   return task->isSync;
                               }),
                tasks.end());
    for (const auto& record : records) {
        const Task task = Model::TaskAnalysis::NewSync(record);
        tasks.append(task);
        Analyzer::Instance()->Push(task);
    }
    // One rebuild after the loop serves all records, where AddFirst rebuilds for each task.
    SlotUpdateForm();
}

void WgtVendrelAnalysis::SelectSceneFiles()
{
    // The star in front covers the first suffix and the separator the rest: .max and .ma become
    // "*.max *.ma".
    const QString filter = "*" + Controller::AllSceneSuffixes().join(" *");
    const QStringList files = FilePicker::GetOpenFileNames(this, QStringLiteral("选择场景文件进行解析"),
                                                           Settings::Instance()->GetLastUsedPath(), filter);
    if (files.isEmpty())
        return;
    // The folder of the first file is remembered as soon as files are chosen, even if the
    // environment selection is cancelled later.
    Settings::Instance()->SetLastUsedPath(QFileInfo(files.first()).absolutePath());
    Submit(files);
}

bool WgtVendrelAnalysis::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == table->viewport() && event->type() == QEvent::MouseButtonDblClick)
        SelectSceneFiles();
    // The double click is not consumed here, so the table still handles it as usual.
    return QWidget::eventFilter(watched, event);
}

// Serves double clicks outside the table, such as on the hint page, where the viewport filter sees
// nothing.
void WgtVendrelAnalysis::mouseDoubleClickEvent(QMouseEvent*)
{
    SelectSceneFiles();
}

void WgtVendrelAnalysis::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the button in the lower left corner, 10 from the left and 5 above the bottom: at
    // height 600 a button 30 high sits at y 565.
    btnUseCloud->move(10, height() - btnUseCloud->height() - 5);
}
