// Session: the four task lists made from the task map.
#include <QList>

#include <algorithm>
#include <vector>

#include "Controller/Controller.h"
#include "Session/Session.h"
#include "Session/SessionData.h"

namespace {

const int kCloudAnalysisRenderType = 10000;
const int kDeletedStatus = 110;
const int kOrderBySubmission = 10;

using TaskList = QList<TaskInfoPtr>;

// Largest key first; equal keys by task id, greater first (unsigned bytes).
template <class Key>
void SortDescending(TaskList& tasks, Key key)
{
    // The tie-break on the task id matters because std::sort is not stable. Ids are unique in the
    // task map, so the order is total and equal times do not make rows jump between two updates.
    // Keys 5, 9, 5 for ids a, b, c give b, c, a.
    std::sort(tasks.begin(), tasks.end(), [&key](const TaskInfoPtr& a, const TaskInfoPtr& b) {
        const auto ka = key(*a);
        const auto kb = key(*b);
        if (ka != kb)
            return ka > kb;
        return a->task_id() > b->task_id();
    });
}

} // namespace

// Splits the task map into four lists, sorts them and emits them. Callers must not hold
// `data->mutex`, which is taken here; SyncAsset closes its own locked scope first.
void Session::NotifyTaskChanged()
{
    // Held until the last emission, so two calls cannot mix their lists. A slot that runs directly
    // inside an emission must not call this method again, or it would wait on itself.
    std::lock_guard notify(data->notifyMutex);
    TaskList underway, completed, deleted, cloudAnalysis;
    {
        // Only pointers are copied under this lock. Stored records are replaced and not edited, so
        // sorting and emitting can go on without it.
        std::lock_guard lock(data->mutex);
        for (const auto& [id, task] : data->taskMap) {
            if (task->render_type() == kCloudAnalysisRenderType) {
                // A deleted analysis task appears in none of the four lists.
                if (task->task_status() != kDeletedStatus)
                    cloudAnalysis.append(task);
                continue;
            }
            // A status without a description counts as neither deleted nor completed, so its task
            // stays visible as underway. A status marked as both goes to the deleted list.
            const auto it = data->taskStatusDescMap.find(task->task_status());
            const bool isDeleted = it != data->taskStatusDescMap.end() && it->second.is_deleted();
            const bool isCompleted = it != data->taskStatusDescMap.end() && it->second.is_completed();
            if (isDeleted)
                deleted.append(task);
            else if (isCompleted)
                completed.append(task);
            else
                underway.append(task);
        }
    }

    const auto byCreate = [](const bs::SyncAssetResp_TaskAsset_TaskInfo& t) { return t.create_time(); };
    const auto byCompleted = [](const bs::SyncAssetResp_TaskAsset_TaskInfo& t) { return t.completed_time(); };
    SortDescending(underway, byCreate);
    if (Controller::Instance()->GetTaskOrderBy() == kOrderBySubmission)
        SortDescending(completed, byCreate);
    else
        SortDescending(completed, byCompleted);
    SortDescending(deleted, byCreate);
    SortDescending(cloudAnalysis, byCreate);

    Controller* controller = Controller::Instance();
    emit controller->SglUnderwayTaskChanged(underway);
    emit controller->SglCompletedTaskChanged(completed);
    emit controller->SglDeletedTaskChanged(deleted);
    emit controller->SglCloudAnalysisTaskChanged(cloudAnalysis);
}
