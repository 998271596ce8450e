#include "Analysis/Analyzer.h"

#include "Controller/Controller.h"

Analyzer* Analyzer::Instance()
{
    static Analyzer analyzer;
    return &analyzer;
}

QString Analyzer::GetToken() const
{
    std::lock_guard lock(tokenMutex);
    return token;
}

void Analyzer::SetToken(const QString& value)
{
    std::lock_guard lock(tokenMutex);
    token = value;
}

void Analyzer::Insert(const QString& key, std::shared_ptr<AnalysisInterface> job)
{
    jobs.insert(key, std::move(job));
}

void Analyzer::Remove(const QString& key)
{
    const auto found = jobs.constFind(key);
    if (found == jobs.constEnd())
        return;
    const auto job = found.value();
    if (job)
        job->Cancel();
    jobs.remove(key);
    emit Controller::Instance()->SglAnalysisTaskUpdated();
}

void Analyzer::DeliverResult(const QString& token, const QString& dir)
{
    const auto found = jobs.constFind(token);
    if (found == jobs.constEnd() || !found.value())
        return;
    // A copy: the job may reach the GUI and remove itself while it reads.
    const auto job = found.value();
    job->SetResultDir(dir);
}

QMap<QString, std::shared_ptr<AnalysisInterface>> Analyzer::Jobs() const
{
    return jobs;
}
