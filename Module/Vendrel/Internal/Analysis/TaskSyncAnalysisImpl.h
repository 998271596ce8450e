#pragma once
// A cloud analysis that the service has finished: Exec fetches its result
// package into the task's "save_dir" and reads it like a local result.
#include <QString>

#include <memory>

#include "Analysis/AnalysisInterface.h"

class TaskSyncAnalysisImpl : public AnalysisInterface
{
public:
    TaskSyncAnalysisImpl(std::shared_ptr<Model::TaskAnalysis> task, Update update);

    void Exec() override;
    void Cancel() override;
    // No script reports a folder for this job.
    void SetResultDir(QString dir) override;
    // The task's "save_dir" on this machine: it holds the fetched result the
    // page shows, so clearing the cache must spare it.
    QString GetResultDir() const override;

private:
    std::shared_ptr<Model::TaskAnalysis> task;
    Update update;
};
