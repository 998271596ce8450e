#pragma once
// One analysis job: a local batch run, a cloud analysis or a fetched cloud
// result. The analyzer runs Exec on its worker and hands a job the result
// folder that a DCC start-up script reports.
#include <QString>

class AnalysisInterface
{
public:
    virtual ~AnalysisInterface() = default;

    // Runs the job to its end on the calling (worker) thread.
    virtual void Exec() = 0;
    // Asks a queued or running job to stop.
    virtual void Cancel() = 0;
    virtual void SetResultDir(QString dir) = 0;
    virtual QString GetResultDir() const = 0;
};
