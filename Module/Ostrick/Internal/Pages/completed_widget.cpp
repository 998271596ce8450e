/*
 * Keeps the finished tasks in one map, draws them, and moves their render results to the local
 * disk. updateTasks rebuilds the map from each sync, and every change to it ends in sglRefresh,
 * which makes slotRefresh filter, sort and draw a copy. downloadTask pushes a transfer onto the
 * download queue, whose progress returns through a callback on a worker thread and reaches the
 * page only through the Liveness token. pageLock guards the map for both threads; it must be
 * recursive, because sglRefresh is emitted with the lock held and on the GUI thread runs
 * slotRefresh at once, which locks again.
 */
#include "Pages/completed_widget.h"

#include <algorithm>
#include <functional>

#include <glog/logging.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidgetAction>

#include "Common/fileutil.h"
#include "Common/sysutil.h"
#include "Common/task_queue.h"
#include "Common/thread_pool.h"
#include "Logic/settings.h"
#include "Logic/transmit/plain_name.h"
#include "Logic/transmit/task_downloader.h"
#include "Pages/task_rows_view.h"
#include "Session/sessionRe.h"
#include "TaskView/completed_task_widget.h"
#include "TaskView/table_widget.h"
#include "TaskView/task_detail_widget.h"
#include "Widgets/clone_task_dialog.h"
#include "Widgets/context_menu.h"
#include "Widgets/download_source_file.h"
#include "Widgets/email_send_dialog.h"
#include "Widgets/message_dialog.h"
#include "Widgets/null_task_widget.h"
#include "Widgets/theme.h"
#include "application/application.h"
#include "ui_completed_widget.h"

namespace {

const QString kArrears = QStringLiteral("账户余额不足，充值后才能恢复下载任务功能。");

// Only a balance below zero counts: 0 still allows downloads, -1 blocks them.
bool inArrears()
{
    return SessionRe::instance()->basicAsset().balance() < 0;
}

// The match is case-sensitive, so "cam" does not find "Cam01".
bool contains(const std::string& field, const QString& text)
{
    return QString::fromStdString(field).contains(text, Qt::CaseSensitive);
}

// Where a task's results go: the save folder, or with save-path mode 1 the
// folder the reply names for the task when it exists inside the save folder.
// The reply may come over a plaintext channel: a folder elsewhere (the home
// folder, say) is no place to write, and the results go to the save folder.
QString saveFolderFor(const TaskEntry& task)
{
    LocalSettings* settings = LocalSettings::instance();
    const QString saveFolder = settings->defaultSavePath();
    const QString replied = QString::fromStdString(task.resultSavePath);
    if (settings->savePathMode() != 1 || replied.isEmpty() || !fileutil::exists(replied))
        return saveFolder;
    // Both paths are made canonical before they are compared, so links and ".." cannot fake a
    // common prefix: "/data/out/../home" starts with "/data/out/" as text but resolves to
    // "/data/home". The canonical path of a missing folder is empty, which is why an empty root is
    // refused below.
    const QString root = QFileInfo(saveFolder).canonicalFilePath();
    const QString inside = QFileInfo(replied).canonicalFilePath();
    // The closing slash keeps siblings out: with root "/data/out", the folder "/data/output" would
    // pass a bare prefix test but does not start with "/data/out/". A root that already ends in a
    // slash, such as "/", must not get a second one.
    const QString prefix = root.endsWith('/') ? root : root + '/';
    if (!root.isEmpty() && QFileInfo(inside).isDir() && (inside == root || inside.startsWith(prefix)))
        return inside;
    LOG(WARNING) << "任务 " << task.taskId << " 的结果路径不在下载目录内, 结果改存到下载目录 "
                 << saveFolder.toStdString() << ": " << replied.toStdString();
    return saveFolder;
}

// Runs `work` on the GUI thread, unless `guard` is gone by then.
void postToGui(QPointer<QObject> guard, std::function<void()> work)
{
    // The application object is the receiver, so the call lands on its thread even when the
    // guarded object has been deleted in the meantime.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, work = std::move(work)] {
            // Tested when the work runs, not when it is posted. Widgets are destroyed on this same
            // thread, so the guarded object cannot vanish between the test and the start of the
            // work.
            if (guard)
                work();
        },
        Qt::QueuedConnection);
}

// Deletes the tasks on the worker pool; `done` gets the outcome on the GUI
// thread while `context` lives.
void deleteOnPool(const QStringList& ids, QObject* context, std::function<void(bool, QString)> done)
{
    QPointer<QObject> guard(context);
    // The job holds its own copies of the ids and the callback, since the caller has returned by
    // the time it runs. It must not touch the context from the pool thread; the guard is only
    // passed on and tested on the GUI thread.
    ThreadPool::Pool::instance()->run([ids, guard, done = std::move(done)] {
        QString error;
        const bool deleted = SessionRe::instance()->deleteTask(ids, &error);
        postToGui(guard, [done, deleted, error] { done(deleted, error); });
    });
}

} // namespace

CompletedWidget::CompletedWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CompletedWidget>())
    , alive(std::make_shared<Liveness>())
{
    // Set before any download can be queued, because a callback that finds no page here drops its
    // progress.
    alive->page = this;
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("completed_widget"));

    createTable();
    ui->stackedWidget->addWidget(table);
    table->setColumnHidden(8, true);

    list = new ListWidget<CompletedTaskWidget, CompletedTaskEntry>(ui->stackedWidget);
    for (CompletedTaskWidget* row : list->rows()) {
        connect(row, &CompletedTaskWidget::sglNeedDownload, this, &CompletedWidget::slotDownloadTask);
        connect(row, &CompletedTaskWidget::sglShowDetail, this, &CompletedWidget::showDetail);
        connect(row, &CompletedTaskWidget::sglShowMoreMenu, this, &CompletedWidget::showMoreMenu);
        connect(row, &CompletedTaskWidget::sglCheckedTask, this, &CompletedWidget::slotCheckedTask);
        connect(row, &CompletedTaskWidget::sglOpenDir, this, &CompletedWidget::openResultDir);
    }
    ui->stackedWidget->addWidget(list);

    detailPage = new TaskDetailWidget(ui->stackedWidget);
    connect(detailPage, &TaskDetailWidget::sglMoreOperator, this, &CompletedWidget::showMoreMenu);
    // Picking another task inside the detail page only changes the id; the refresh then loads the
    // page for it. A repeat of the current id ends here without a redraw.
    connect(detailPage, &TaskDetailWidget::sglChangeCheckedTask, this, [this](const QString& taskId) {
        if (taskId == detailTaskId)
            return;
        detailTaskId = taskId;
        emit sglRefresh();
    });
    ui->stackedWidget->addWidget(detailPage);

    emptyPage = new NullTaskWidget(ui->stackedWidget);
    ui->stackedWidget->addWidget(emptyPage);

    // Only the mode flag is reset. detailTaskId keeps its value until showDetail or the detail
    // page sets another.
    connect(ui->btnBack, &QPushButton::clicked, this, [this] {
        detailMode = false;
        emit sglRefresh();
    });
    connect(ui->btnShowList, &QRadioButton::clicked, this, &CompletedWidget::slotChangeShowMode);
    connect(ui->btnShowTable, &QRadioButton::clicked, this, &CompletedWidget::slotChangeShowMode);
    connect(ui->btnBatchDown, &QToolButton::clicked, this, &CompletedWidget::slotBatchDownload);
    connect(ui->btnSendEmail, &QToolButton::clicked, this, &CompletedWidget::slotBatchSendEmail);
    connect(ui->btnClearAll, &QToolButton::clicked, this, &CompletedWidget::slotBatchDelete);
    // A signal is connected to a signal here; Qt drops the text argument that sglRefresh does not
    // take, and slotRefresh reads the search field itself.
    connect(ui->lineEditSearch, &QLineEdit::textChanged, this, &CompletedWidget::sglRefresh);
    // The automatic connection type matters: emitted on the GUI thread the slot runs directly,
    // emitted from a queue worker it is posted to the GUI thread, so widgets are never drawn from
    // a worker.
    connect(this, &CompletedWidget::sglRefresh, this, &CompletedWidget::slotRefresh);
}

// Takes the mutex that a transfer callback holds for its whole run, so a callback already inside
// the page finishes before the members go. This cannot deadlock as long as such callbacks only
// post to the GUI thread and never wait for it.
CompletedWidget::~CompletedWidget()
{
    // Transfer callbacks still queued reach no page from now on.
    std::lock_guard lock(alive->mutex);
    alive->page = nullptr;
}

void CompletedWidget::updateTasks(const std::map<std::string, TaskEntry>& tasks)
{
    QMutexLocker lock(&pageLock);
    LocalSettings* settings = LocalSettings::instance();
    const bool autoDownload = settings->autoDownload();
    // Built beside the old map, which is still read for the carried-over state. A task missing
    // from the sync is not copied and so drops out together with its check mark and transfer
    // record.
    std::map<std::string, CompletedTaskEntry> next;
    for (const auto& [id, task] : tasks) {
        CompletedTaskEntry entry;
        if (const auto old = entries.find(id); old != entries.end()) {
            entry.downloadState = old->second.downloadState;
            entry.checked = old->second.checked;
            entry.download = old->second.download;
        }
        // A package that would not unpack waits for the customer's "重新下载":
        // fetching it at every sync would only fail the same way again.
        const bool unpackFailed = entry.downloadState == ResultDownload::Started &&
                                  entry.download.state == transmit::DownloadState::UnpackFailed;
        // The stored save record outranks the state carried over. A task downloaded in an earlier
        // session has no old entry and still appears as downloaded through this branch.
        if (settings->hasTaskSavePath(QString::fromStdString(id))) {
            entry.downloadState = ResultDownload::Downloaded;
            entry.download.state = transmit::DownloadState::Unpacked;
        } else if (autoDownload && !unpackFailed && !inArrears() && !task.isFailed() && downloadTask(task, false)) {
            entry.downloadState = ResultDownload::Started;
            entry.download.state = transmit::DownloadState::NotStarted;
        }
        entry.task = task;
        next.emplace(id, std::move(entry));
    }
    // Replaced only after the loop, since the loop looks up old entries in it.
    entries = std::move(next);
    emit sglRefresh();
}

void CompletedWidget::slotRefresh()
{
    // Nothing is drawn while the page is hidden; the show event emits a refresh that catches up
    // with the changes made until then.
    if (pageHidden)
        return;
    std::vector<CompletedTaskEntry> shown;
    bool empty = false;
    {
        QMutexLocker lock(&pageLock);
        // Taken from the unfiltered map: a search without a match leaves this false and goes on to
        // show no rows, while the empty page is kept for having no tasks at all.
        empty = entries.empty();
        const QString search = ui->lineEditSearch->text().trimmed();
        for (const auto& [id, entry] : entries) {
            if (search.isEmpty() || contains(entry.task.sceneName, search) || contains(entry.task.cameraName, search) ||
                contains(entry.task.taskId, search))
                shown.push_back(entry);
        }
    }
    if (empty) {
        // This path returns before showTaskRows, so a back button left over from the detail page
        // has to be hidden here.
        ui->btnBack->hide();
        ui->stackedWidget->setCurrentWidget(emptyPage);
        return;
    }
    // Newest first. The map delivers entries in id order and the stable sort keeps it for equal
    // times: tasks a, b, c created at 5, 9, 5 come out as b, a, c, so rows do not swap places
    // between refreshes.
    std::stable_sort(shown.begin(), shown.end(), [](const CompletedTaskEntry& a, const CompletedTaskEntry& b) {
        return a.task.createAt > b.task.createAt;
    });
    showTaskRows(ui.get(), shown, detailMode, detailPage, detailTaskId, table, list,
                 [this](const std::vector<CompletedTaskEntry>& rows) { fillTable(rows); });
}

void CompletedWidget::slotChangeShowMode()
{
    // Both radio buttons lead here, so the mode is read from one of them: 0 for the list, 1 for
    // the table. checkedTaskIds relies on the same values.
    theme::setTaskShowMode(ui->btnShowList->isChecked() ? 0 : 1);
    emit sglRefresh();
}

void CompletedWidget::slotBatchDownload()
{
    const QStringList ids = checkedTaskIds();
    if (ids.isEmpty()) {
        MessageDialog::showInfo(QStringLiteral("批量下载"), QStringLiteral("请先勾选要下载的任务。"));
        return;
    }
    // With isFailure false, tasks that already have a save record are skipped, and later transfer
    // failures show in the row without a dialog.
    for (const QString& taskId : ids)
        slotDownloadTask(taskId, false);
    clearChecked();
}

void CompletedWidget::slotBatchSendEmail()
{
    const QStringList ids = checkedTaskIds();
    if (!ids.isEmpty()) {
        EmailSendDialog dialog;
        dialog.start(ids);
    }
    clearChecked();
}

// A row may still report a task that a sync has just removed; the unknown id is ignored.
void CompletedWidget::slotCheckedTask(const QString& taskId, bool checked)
{
    QMutexLocker lock(&pageLock);
    const auto found = entries.find(taskId.toStdString());
    if (found == entries.end())
        return;
    found->second.checked = checked;
    emit sglRefresh();
}

void CompletedWidget::slotCheckedBatchTask(const QStringList& taskIds, bool checked)
{
    QMutexLocker lock(&pageLock);
    // Tasks outside the given ids keep their marks, so this adds to or takes from the current
    // selection and does not replace it.
    for (auto& [id, entry] : entries) {
        if (taskIds.contains(QString::fromStdString(id), Qt::CaseSensitive))
            entry.checked = checked;
    }
    emit sglRefresh();
}

// isFailure marks a re-download asked for after missing or broken results. It skips the
// save-record test, which would otherwise end the request, and makes a new failure pop up as a
// dialog.
void CompletedWidget::slotDownloadTask(const QString& taskId, bool isFailure)
{
    if (inArrears()) {
        MessageDialog::showError(QStringLiteral("下载失败"), kArrears);
        return;
    }
    if (!isFailure && LocalSettings::instance()->hasTaskSavePath(taskId))
        return;
    QMutexLocker lock(&pageLock);
    const auto found = entries.find(taskId.toStdString());
    if (found == entries.end())
        return;
    // The state changes only when the queue took the job. On a refusal, for example because the
    // task is queued already, the progress shown so far must survive.
    if (downloadTask(found->second.task, isFailure)) {
        found->second.downloadState = ResultDownload::Started;
        found->second.download.state = transmit::DownloadState::NotStarted;
    }
    emit sglRefresh();
}

void CompletedWidget::noticeSaveFolderFallback()
{
    LocalSettings* settings = LocalSettings::instance();
    const QString missing = settings->missingSavePath();
    // Compares with the last folder told about, an empty string meaning none is missing. If folder
    // X vanishes, the notice appears once; when X returns, the empty value is remembered here, so
    // a second loss of X is reported again.
    if (missing == noticedMissingFolder)
        return;
    noticedMissingFolder = missing;
    if (missing.isEmpty())
        return;
    const QString fallback = settings->defaultSavePath();
    LOG(WARNING) << "下载目录不存在: " << missing.toStdString() << ", 结果改存到 " << fallback.toStdString();
    // Not under the page lock: the dialog turns the event loop.
    QTimer::singleShot(0, this, [missing, fallback] {
        MessageDialog::showInfo(
            QStringLiteral("下载目录不存在"),
            QStringLiteral("下载目录 %1 已不存在，结果将下载到 %2。\n可在【基本设置】中重新选择下载目录。")
                .arg(QDir::toNativeSeparators(missing), QDir::toNativeSeparators(fallback)));
    });
}

bool CompletedWidget::downloadTask(const TaskEntry& task, bool notifyFailure)
{
    const std::string& id = task.taskId;
    // Both queues count, because a task is busy while it is unpacked too. A second job for the
    // same id would write to the same package path.
    if (downloadQueue()->contains(id) || unzipQueue()->contains(id))
        return false;
    if (task.isFailed())
        return false;
    noticeSaveFolderFallback();
    const QString folder = saveFolderFor(task);

    auto downloader = std::make_shared<transmit::TaskDownloader>(id);
    downloader->url = task.resultPackageUrl;
    // Only a plain name becomes a path; the downloader fails the row for any
    // other id, writing nothing.
    if (transmit::isPlainName(id))
        downloader->savePath = transmit::packagePath(folder, id).toStdString();
    downloader->sceneName = task.sceneName;
    downloader->cameraName = task.cameraName;
    // The callback captures the shared token and not the page, so it may run after the page is
    // gone. The token's mutex stays locked during the calls below, which keeps the destructor
    // waiting. The lock order is token first, then pageLock.
    downloader->callback = [token = alive, notifyFailure](const transmit::DownloadProgress& progress) {
        std::lock_guard lock(token->mutex);
        if (!token->page)
            return;
        // Must come before the failure report, which reads the state and error text that this call
        // stores in the entry.
        token->page->onDownloadProgress(progress);
        if (notifyFailure && progress.statusStyle().failed)
            token->page->showDownloadFailure(QString::fromStdString(progress.taskId));
    };
    return downloadQueue()->push(downloader);
}

void CompletedWidget::onDownloadProgress(const transmit::DownloadProgress& progress)
{
    QMutexLocker lock(&pageLock);
    const auto found = entries.find(progress.taskId);
    if (found == entries.end())
        return;
    // Anything short of unpacked counts as started, failures included; the exact stage stays in
    // the download record.
    found->second.downloadState =
        progress.state == transmit::DownloadState::Unpacked ? ResultDownload::Downloaded : ResultDownload::Started;
    found->second.download = progress;
    emit sglRefresh();
}

void CompletedWidget::showDownloadFailure(const QString& taskId)
{
    CompletedTaskEntry entry;
    {
        QMutexLocker lock(&pageLock);
        const auto found = entries.find(taskId.toStdString());
        if (found == entries.end())
            return;
        // Copied so that the lock is released before the text is built and posted.
        entry = found->second;
    }
    if (entry.downloadState != ResultDownload::Started)
        return;
    const QString title = entry.download.state == transmit::DownloadState::DownloadFailed
                              ? QStringLiteral("下载失败")
                              : QStringLiteral("解压缩失败");
    const QString text = QString::fromStdString(entry.download.error);
    // Runs on a queue worker, so the dialog is posted with its own copies of the strings.
    postToGui(this, [title, text] { MessageDialog::showError(title, text); });
}

QStringList CompletedWidget::checkedTaskIds()
{
    QMutexLocker lock(&pageLock);
    return theme::taskShowMode() == 1 ? table->checkedIds() : list->checkedIds();
}

void CompletedWidget::clearChecked()
{
    QMutexLocker lock(&pageLock);
    for (auto& [id, entry] : entries)
        entry.checked = false;
    emit sglRefresh();
    table->clearCheckAll();
}

void CompletedWidget::slotBatchDelete()
{
    const QStringList ids = checkedTaskIds();
    if (ids.isEmpty())
        return;
    if (!QuestionDialog::ask(
            QStringLiteral("确定要删除选中的任务吗?"), QString(),
            QStringLiteral("任务删除后无法恢复，但仍然可以在网页端查看历史任务, 您确定要删除选中的任务吗？")))
        return;
    // The page is the context, so the outcome is dropped without a dialog when the page closes
    // first; the callback uses the page through clearChecked.
    deleteOnPool(ids, this, [this, ids](bool deleted, const QString& error) {
        if (!deleted) {
            MessageDialog::showError(QStringLiteral("删除失败！"), error);
            return;
        }
        MessageDialog::showInfo(QStringLiteral("删除完成"), QStringLiteral("以下任务已删除\n") + ids.join("\n"));
        if (Application* application = Application::instance())
            application->slotSyncAssets();
        clearChecked();
    });
}

void CompletedWidget::deleteTask(const QStringList& taskIds)
{
    if (taskIds.isEmpty())
        return;
    if (!QuestionDialog::ask(QStringLiteral("确定要删除任务吗?"), QString(),
                             QStringLiteral("任务删除后在Ostrick客户端上将不可见，但仍然可以网页端查看任务。")))
        return;
    Application* application = Application::instance();
    // The application is the context here, so the customer still gets the outcome and the task
    // list still syncs after the page has gone. That is possible because this method is static and
    // uses no page state.
    deleteOnPool(taskIds, application, [application, taskIds](bool deleted, const QString& error) {
        if (!deleted) {
            MessageDialog::showError(QStringLiteral("删除失败"), error);
            return;
        }
        application->slotSyncAssets();
        MessageDialog::showInfo(QStringLiteral("删除成功"), QStringLiteral("任务已被删除\n%1").arg(taskIds.join("\n")));
    });
}

void CompletedWidget::showDetail(const QString& taskId)
{
    QMutexLocker lock(&pageLock);
    if (entries.find(taskId.toStdString()) == entries.end())
        return;
    detailMode = true;
    detailTaskId = taskId;
    emit sglRefresh();
}

void CompletedWidget::showMoreMenu(const QString& taskId)
{
    // The chosen operation runs once the menu has closed, so that its own
    // dialogs do not run inside the menu's loop.
    std::function<void()> chosen;
    ContextMenu menu;
    const auto entry = [&](const QString& text, std::function<void()> work) {
        // The menu is the receiver, so the connections end with it. The handler only stores the
        // work in "chosen", which is declared before the menu and therefore outlives it.
        connect(ContextMenu::addButtonAction(&menu, text), &QAction::triggered, &menu,
                [&chosen, work] { chosen = work; });
        menu.addSeparator();
    };
    entry(QStringLiteral("复制订单号"), [taskId] { sysutil::setClipboardText(taskId); });
    entry(QStringLiteral("打开结果文件夹"), [this, taskId] { openResultDir(taskId); });
    entry(QStringLiteral("跳转到浏览器下载"), [this, taskId] { jumpToBrowserDownload(taskId); });
    entry(QStringLiteral("克隆任务"), [taskId] {
        LOG(INFO) << "克隆任务";
        CloneTaskDialog dialog(taskId);
        dialog.start();
    });
    entry(QStringLiteral("发送结果至邮箱"), [taskId] {
        EmailSendDialog dialog;
        dialog.start({taskId});
    });
    entry(QStringLiteral("下载源文件"), [taskId] { downloadSourceFile(taskId); });
    entry(QStringLiteral("删除任务"), [taskId] { deleteTask({taskId}); });
    menu.run(QCursor::pos());
    // Stays empty when the menu is closed without a choice.
    if (chosen)
        chosen();
}

void CompletedWidget::openResultDir(const QString& taskId)
{
    QString record;
    if (LocalSettings::instance()->taskSavePath(taskId, record)) {
        // The record is the folder followed by its files, separated by ">". "/r/42>a.png>b.png"
        // gives the folder "/r/42" and requires both files in it; if b.png was removed, the
        // results count as incomplete and a new download is offered.
        const QStringList parts = record.split(QLatin1Char('>'));
        const QString folder = parts.first();
        const bool complete = std::all_of(parts.begin() + 1, parts.end(), [&folder](const QString& file) {
            return fileutil::exists(fileutil::joinPath({folder, file}));
        });
        if (complete) {
            if (sysutil::openLocalFile(folder))
                return;
            // The results are there; only the desktop could not show them.
            LOG(WARNING) << "打开结果文件夹失败: " << folder.toStdString();
            MessageDialog::showError(QStringLiteral("打开文件夹失败"),
                                     QStringLiteral("无法打开文件夹 %1，请检查系统是否设置了默认的文件管理器。")
                                         .arg(QDir::toNativeSeparators(folder)));
            return;
        }
    }
    // The re-download passes true, since the save record may still exist although files are gone,
    // and slotDownloadTask would otherwise return because of it.
    if (MessageDialog::showWarning(QStringLiteral("打开文件夹失败"),
                                   QStringLiteral("任务结果还没有下载或已做手动清理，请重新下载渲染结果。"),
                                   QStringLiteral("重新下载")))
        slotDownloadTask(taskId, true);
}

void CompletedWidget::jumpToBrowserDownload(const QString& taskId)
{
    if (inArrears()) {
        MessageDialog::showError(QStringLiteral("跳转失败"), kArrears);
        return;
    }
    // The address is copied out so that neither the desktop call nor a dialog runs under the page
    // lock.
    QString address;
    {
        QMutexLocker lock(&pageLock);
        const auto found = entries.find(taskId.toStdString());
        if (found == entries.end())
            return;
        address = QString::fromStdString(found->second.task.resultPackageUrl);
    }
    // The address comes from the service: only a web address goes to the
    // desktop, which would start a local program for other schemes.
    const QString scheme = QUrl(address, QUrl::TolerantMode).scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!web || !sysutil::openUrl(address))
        MessageDialog::showOpenUrlError();
}

std::map<std::string, CompletedTaskEntry> CompletedWidget::entrySnapshot()
{
    QMutexLocker lock(&pageLock);
    return entries;
}

bool CompletedWidget::event(QEvent* event)
{
    if (event->type() == QEvent::Show) {
        // Cleared before the signal, because slotRefresh runs directly and would return early on a
        // page still marked hidden.
        pageHidden = false;
        emit sglRefresh();
    } else if (event->type() == QEvent::Hide) {
        pageHidden = true;
    }
    return QWidget::event(event);
}
