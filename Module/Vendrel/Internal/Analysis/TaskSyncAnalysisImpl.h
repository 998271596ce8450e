#pragma once
// A cloud analysis that the service has finished: Exec fetches its result
// package into the task's folder (TaskFiles::MakeFetchFolder: its
// "save_dir" when that is one of our task folders, else a new folder of
// ours) and reads it like a local result.
#include <QMutex>
#include <QString>

#include <memory>

#include <Utils/Sync/Context.h>

#include "Analysis/AnalysisInterface.h"

class TaskSyncAnalysisImpl : public AnalysisInterface {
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
    // The folder this job fetches into, or else the one holding the task's
    // result (TaskFiles::FetchFolder): the page shows it, so clearing the
    // cache must spare it.
    QString GetResultDir() const override;

private:
    // One fetch attempt into `folder`; true when the result is in place.
    bool ExecImpl(const QString& folder);
    void SetMessage(const QString& message);
    void SetFolder(const QString& folder);

    Sync::Context::Type context;
    std::shared_ptr<Model::TaskAnalysis> task;
    Update update;
    // Set on the worker, read by the cache cleaner on the GUI thread.
    mutable QMutex folderMutex;
    QString fetchFolder;
};
