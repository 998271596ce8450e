/*
 * Keeps a job's record, callback and cancellation context together, so status changes and stops
 * take one path.
 */
#include "Analysis/CancellableAnalysis.h"

CancellableAnalysis::CancellableAnalysis(std::shared_ptr<Model::TaskAnalysis> task, Update update)
    : context(Sync::Context::New())
    , task(std::move(task))
    , update(std::move(update))
{
}

void CancellableAnalysis::Cancel()
{
    {
        auto lock = task->Lock();
        task->cancelRequested = true;
    }
    context->Cancel();
}

void CancellableAnalysis::Abandon()
{
    context->Cancel();
}

void CancellableAnalysis::UpdateStatus(int status, const QString& message)
{
    {
        auto lock = task->Lock();
        task->status = status;
        // Shown as rich text: the paths and service texts in it stay text.
        task->message = message.toHtmlEscaped();
    }
    // Called with the record unlocked, because the analyzer's callback for local jobs locks it
    // again.
    update(task);
}
