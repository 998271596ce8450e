#pragma once
// SEAM: stand-ins for the task detail page and the task dialogs, which are
// built beside this page; each goes as soon as the real one is merged.
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "application/task_entry.h"

class TaskDetailWidget : public QWidget {
    Q_OBJECT

public:
    explicit TaskDetailWidget(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("TaskDetailWidget"));
    }
    void setTasks(const std::vector<UnderwayTaskEntry>& tasks, const QString& taskId)
    {
        shownTasks = tasks;
        shownTaskId = taskId;
    }
    std::vector<UnderwayTaskEntry> shownTasks;
    QString shownTaskId;

signals:
    void sglMoreOperator(const QString& taskId);
    void sglChangeCheckedTask(const QString& taskId);
};

namespace underwaySeam {

void showPreview(const QString& taskId);
void sendEmail(const QStringList& taskIds);
void cloneTask(const QString& taskId);
void downloadSource(const QString& taskId);

} // namespace underwaySeam
