#pragma once
// The completed-task page of the main page: the tasks the asset sync reports
// as finished, newest first and filtered by the search text, as a list, a
// table or a detail page (an empty page when there is none). It fetches the
// render results (on request, or after every sync with auto_download on) and
// offers batch download, e-mail and delete of the checked tasks and a menu of
// operations for one task.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "Logic/completed_task_entry.h"
#include "TaskView/list_widget.h"

class CompletedTaskWidget;
class NullTaskWidget;
class TableWidget;
class TaskDetailWidget;
namespace Ui {
class CompletedWidget;
}

class CompletedWidget : public QWidget {
    Q_OBJECT

public:
    explicit CompletedWidget(QWidget* parent = nullptr);
    ~CompletedWidget() override;

    // Takes over the synced completed tasks (GUI thread): check marks and the
    // last transfer record stay with tasks that stay; with auto_download on,
    // every task without a download record is queued.
    void updateTasks(const std::map<std::string, TaskEntry>& tasks);
    // A transfer record of a queued download (queue worker thread).
    void onDownloadProgress(const transmit::DownloadProgress& progress);
    // Reports a failed re-download of the task (queue worker thread).
    void showDownloadFailure(const QString& taskId);

    void showDetail(const QString& taskId);
    void showMoreMenu(const QString& taskId);
    void openResultDir(const QString& taskId);
    void jumpToBrowserDownload(const QString& taskId);

    QStringList checkedTaskIds();
    void clearChecked();

    // Test seam: the entries as the page holds them.
    std::map<std::string, CompletedTaskEntry> entrySnapshot();

signals:
    void sglRefresh();

public slots:
    void slotChangeShowMode();
    void slotBatchDownload();
    void slotBatchSendEmail();
    void slotCheckedTask(const QString& taskId, bool checked);
    void slotCheckedBatchTask(const QStringList& taskIds, bool checked);
    void slotDownloadTask(const QString& taskId, bool isFailure = false);
    void slotBatchDelete();
    void slotRefresh();

protected:
    bool event(QEvent* event) override;

private:
    // Queues one result download; false when it is queued already, the task
    // failed, or the queue refused it. Called under the page lock.
    bool downloadTask(const TaskEntry& task, bool notifyFailure);
    // Tells the customer once per gone download folder where the results go
    // instead. Called under the page lock; the notice is posted.
    void noticeSaveFolderFallback();
    static void deleteTask(const QStringList& taskIds);

    // The table of the page (completed_table.cpp).
    void createTable();
    void fillTable(const std::vector<CompletedTaskEntry>& shown);
    void slotTableClicked(int row, int col);

    // Cleared by the destructor: transfer callbacks outlive the page.
    struct Liveness {
        std::mutex mutex;
        CompletedWidget* page = nullptr;
    };

    std::unique_ptr<Ui::CompletedWidget> ui;
    TableWidget* table = nullptr;
    ListWidget<CompletedTaskWidget, CompletedTaskEntry>* list = nullptr;
    bool detailMode = false;
    QString detailTaskId;
    TaskDetailWidget* detailPage = nullptr;
    NullTaskWidget* emptyPage = nullptr;
    QRecursiveMutex pageLock;
    std::map<std::string, CompletedTaskEntry> entries;
    bool pageHidden = true;
    // The gone download folder the customer was last told about.
    QString noticedMissingFolder;
    std::shared_ptr<Liveness> alive;
};
