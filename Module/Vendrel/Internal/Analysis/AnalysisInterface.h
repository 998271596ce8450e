#pragma once
// One analysis job: a local batch run, a cloud analysis or a fetched cloud
// result. The analyzer runs Exec on its worker and hands a job the result
// folder that a DCC start-up script reports.
#include <QString>

#include <functional>
#include <memory>

#include "Model/TaskAnalysis.h"

class AnalysisInterface {
public:
    // Called with the job's record whenever the job changed it.
    using Update = std::function<void(std::shared_ptr<Model::TaskAnalysis>&)>;

    virtual ~AnalysisInterface() = default;

    // Runs the job to its end on the calling (worker) thread.
    virtual void Exec() = 0;
    // Asks a queued or running job to stop.
    virtual void Cancel() = 0;
    virtual void SetResultDir(QString dir) = 0;
    // The folder the job holds, which clearing the cache must spare; empty
    // when it holds none.
    virtual QString GetResultDir() const = 0;

    // Teardown: ends what a running Exec waits for (a DCC process) at once.
    // Unlike Cancel it reaches nothing outside the process, so it may run
    // while the module goes away.
    virtual void Abandon() {}
};
