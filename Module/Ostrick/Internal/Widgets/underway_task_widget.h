#pragma once
// One row of the underway list: a local submission (packing or uploading on
// this machine) or a task of the service, with its state, its progress or
// wait animation, its cost and its action buttons. The row keeps only copies
// of its last fill; clicks go out as signals with that fill's task id.
#include <memory>

#include <QString>
#include <QWidget>

#include "application/task_entry.h"

class QLabel;
class QMovie;
namespace Ui {
class UnderwayTaskWidget;
}

class UnderwayTaskWidget : public QWidget {
    Q_OBJECT

public:
    explicit UnderwayTaskWidget(QWidget* parent = nullptr);
    ~UnderwayTaskWidget() override;

    // Shows the entry; nothing of it is referenced afterwards.
    void setData(const UnderwayTaskEntry& entry);
    bool isChecked() const;
    QString taskId() const { return currentTaskId; }

signals:
    void sglCheckedTask(const QString& taskId, bool checked);
    void sglOperatorMore(const QString& taskId);
    void sglOperatorDetail(const QString& taskId);
    void sglRenderPreview(const QString& taskId);
    void sglShowErrorMessage(const QString& taskId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void copyOrder();
    void paintStatusPill();
    // Shows `movie` on the wait page and pauses the other one.
    void showWaitMovie(QMovie* movie);

    std::unique_ptr<Ui::UnderwayTaskWidget> ui;
    QLabel* warningMark = nullptr;
    QMovie* waitMovie = nullptr;
    QMovie* waitMovieWhite = nullptr;
    QString statusColor;
    QString currentTaskId;
    QString warningText;
};
