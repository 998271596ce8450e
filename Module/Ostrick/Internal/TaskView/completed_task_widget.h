#pragma once
// One row of the completed-task list: the task's names, state pill, start
// time and duration, where its result download stands (with a button, a
// wait animation, a progress bar or "打开文件夹"), its cost and three small
// actions. Rows are reused for other tasks, so every setData sets every text
// and page anew. GUI thread only.
#include <QWidget>
#include <memory>

#include "Logic/completed_task_entry.h"

namespace Ui {
class CompletedTaskWidget;
}
class QLabel;

class CompletedTaskWidget : public QWidget {
    Q_OBJECT

public:
    explicit CompletedTaskWidget(QWidget* parent);
    ~CompletedTaskWidget() override;

    void setData(const CompletedTaskEntry& entry);
    bool isChecked() const;
    QString taskId() const { return id; }

signals:
    void sglOpenDir(QString taskId);
    // `isFailure`: the button offered "重新下载".
    void sglNeedDownload(QString taskId, bool isFailure);
    void sglShowDetail(QString taskId);
    void sglShowMoreMenu(QString taskId);
    // Only the user's click on the check box.
    void sglCheckedTask(QString taskId, bool selected);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDownloadArea(const CompletedTaskEntry& entry, const StatusStyle& download);
    void copyOrder();

    std::unique_ptr<Ui::CompletedTaskWidget> ui;
    QString id;
    QString statusColor;
    QString tipText;
    QLabel* tipIcon = nullptr;
};
