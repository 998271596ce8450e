#pragma once
// A cloud analysis that the service has finished: Exec fetches its result
// package into the task's folder (TaskFiles::FetchFolder: its "save_dir"
// when that is one of our task folders) and reads it like a local result.
#include <QString>

#include <memory>

#include <Utils/Sync/Context.h>

#include "Analysis/AnalysisInterface.h"

class TaskSyncAnalysisImpl : public AnalysisInterface
{
public:
    TaskSyncAnalysisImpl(std::shared_ptr<Model::TaskAnalysis> task, Update update);

    void Exec() override;
    // Ends a running fetch (between attempts, and its download); when the
    // customer dropped the row, also deletes the service's task (completed)
    // or cancels it (running), off the calling thread.
    void Cancel() override;
    void Abandon() override;
    // No script reports a folder for this job.
    void SetResultDir(QString dir) override;
    // The task's folder on this machine (TaskFiles::FetchFolder): it holds
    // the fetched result the page shows, so clearing the cache must spare it.
    QString GetResultDir() const override;

private:
    // One fetch attempt into `folder`; true when the result is in place.
    bool ExecImpl(const QString& folder);
    void SetMessage(const QString& message);

    Sync::Context::Type context;
    std::shared_ptr<Model::TaskAnalysis> task;
    Update update;
};
