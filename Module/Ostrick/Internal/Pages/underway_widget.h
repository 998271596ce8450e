#pragma once
// The underway page of the main page: the customer's local submissions (a
// scene handed over by the 3ds Max scripts, a model conversion) on their way
// through the zip and upload queues, above the service's unfinished tasks
// from the asset sync; shown as a paged list, a table, a task's detail or the
// empty placeholder, with search, selection, the task menu, retry and cancel.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "Logic/transmit/task_zip.h"
#include "application/task_entry.h"

class NullTaskWidget;
class TableWidget;
class TaskDetailWidget;
class UnderwayTaskWidget;
template <class Row, class Entry>
class ListWidget;
namespace Ui {
class UnderwayWidget;
}

class UnderwayWidget : public QWidget {
    Q_OBJECT

public:
    explicit UnderwayWidget(QWidget* parent = nullptr);
    ~UnderwayWidget() override;

    // The service's unfinished tasks of the last sync (all of kind 1); any thread.
    void updateTasks(const std::vector<UnderwayTaskEntry>& tasks);
    // One packed submission per file, the last file's on top.
    void submitModelConvertTask(const QStringList& modelFiles, const QString& targetVer);
    // True while a local submission is neither failed nor gone.
    bool isUploading() const;
    // The rows the list holds before any search: the service's tasks and the
    // local submissions, failed ones included.
    int listedCount() const;
    // A transfer task's report; runs on the queue threads.
    void onUploadProgress(const transmit::UploadEntry& report);
    // A copy of the first entry with the task id (local list first); a
    // default entry when none has it.
    UnderwayTaskEntry findEntry(const std::string& taskId);
    QStringList checkedTaskIds();
    void clearChecked();

signals:
    void sglRefresh();

public slots:
    void slotChangeShowMode();
    void slotOperatorMenu(const QString& taskId);
    void showDetail(const QString& taskId);
    void slotCancelTask(const QString& taskId);
    void slotShowTaskErrorMessage(const QString& taskId);
    void slotSubmitNewRenderTask(const QString& cgFileName, const QString& tmpDir, const QString& renderConfig,
                                 const QString& appType, bool uploadMd5);
    void shotRenderPreview(const QString& taskId);
    void slotBatchSendEmail();
    void slotCheckedTask(const QString& taskId, bool checked);
    void slotCheckedBatchTask(const QStringList& taskIds, bool checked);
    void slotUploadRetry(const QString& taskId);
    void slotRefresh();

protected:
    bool event(QEvent* event) override;

private:
    // The page lock and whether the page still lives, in one: the transfer
    // callbacks and the cancel job hold it, the destructor clears `page`
    // under its lock, so a report that comes later is dropped.
    struct Guard {
        std::mutex mutex;
        UnderwayWidget* page = nullptr;
    };
    using List = ListWidget<UnderwayTaskWidget, UnderwayTaskEntry>;

    // The progress callback of a transfer task; with `showErrors` a failure
    // also opens its error on the GUI thread (a retried submission).
    transmit::UploadCallback progressCallback(bool showErrors) const;
    // Applies a report; the page lock is held.
    void applyProgress(const transmit::UploadEntry& report);
    UnderwayTaskEntry findEntryLocked(const std::string& taskId) const;
    void cancelServiceTask(const QString& taskId, const UnderwayTaskEntry& entry);
    void cancelLocalSubmission(const QString& taskId, const UnderwayTaskEntry& entry);

    void createTable();
    void fillTable(const std::vector<UnderwayTaskEntry>& entries);
    void onTableClicked(int row, int col);

    std::unique_ptr<Ui::UnderwayWidget> ui;
    TableWidget* table = nullptr;
    List* list = nullptr;
    TaskDetailWidget* detail = nullptr;
    NullTaskWidget* nullPage = nullptr;
    bool detailShown = false;
    QString detailTaskId;
    bool hidden = true;
    std::shared_ptr<Guard> guard;
    std::vector<UnderwayTaskEntry> cloudList;
    std::vector<UnderwayTaskEntry> localList;
};
