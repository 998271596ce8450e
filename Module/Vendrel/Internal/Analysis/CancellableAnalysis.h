#pragma once
// What the local and the cloud analysis share: the record, the update
// callback and a cancellation context of the job's own. Cancel marks the
// record and ends what the context reaches; Abandon only the latter.
#include <QString>

#include <memory>

#include <Utils/Sync/Context.h>

#include "Analysis/AnalysisInterface.h"

class CancellableAnalysis : public AnalysisInterface {
public:
    // GUI thread: a queued job then starts nothing; a running one ends what
    // waits on the context.
    void Cancel() override;
    void Abandon() override;

protected:
    CancellableAnalysis(std::shared_ptr<Model::TaskAnalysis> task, Update update);

    // Sets status and message together, then reports the change.
    void UpdateStatus(int status, const QString& message);

    Sync::Context::Type context;
    std::shared_ptr<Model::TaskAnalysis> task;
    Update update;
};
