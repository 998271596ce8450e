#pragma once
// One row of the task list on the task detail page: scene and camera names,
// the state on a coloured pill and a "more" button; the checked task's row
// carries a stripe at its left edge. GUI thread only.
#include <QWidget>
#include <memory>

#include "Logic/status_style.h"
#include "application/task_entry.h"

namespace Ui {
class TaskDetailTaskWidget;
}

class TaskDetailTaskWidget : public QWidget {
    Q_OBJECT

public:
    // One entry of the detail list.
    struct Data {
        bool checked = false;
        TaskEntry task;
        StatusStyle style; // its label and colour make the pill
    };

    explicit TaskDetailTaskWidget(QWidget* parent);
    ~TaskDetailTaskWidget() override;

    void setData(const Data& data);
    // Shows or removes the stripe of the checked task.
    void setChecked(bool checked);

signals:
    void sglMoreOperator(QString taskId);
    // Any mouse button pressed on the row outside btnMore.
    void sglMouseClicked(QString taskId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<Ui::TaskDetailTaskWidget> ui;
    QString taskId;
    QString statusColor;
};
