// Completed tasks as the service's sync hands them to the completed page.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "Pages/completed_widget.h"
#include "application/task_entry.h"

namespace OstrickTest {

// A task of the sync, its result package at `packageUrl`.
inline TaskEntry completedTask(const std::string& id, int status, int64_t createAt, const std::string& scene,
                               const std::string& camera, const QString& packageUrl)
{
    TaskEntry made;
    made.taskId = id;
    made.status = status;
    made.createAt = createAt;
    made.sceneName = scene;
    made.cameraName = camera;
    made.resultPackageUrl = packageUrl.toStdString();
    return made;
}

// Hands `tasks` to the page as one sync does.
inline void syncCompleted(CompletedWidget& page, const std::vector<TaskEntry>& tasks)
{
    CompletedTaskMap map;
    for (const TaskEntry& made : tasks)
        map[made.taskId] = made;
    page.updateTasks(map);
}

} // namespace OstrickTest
