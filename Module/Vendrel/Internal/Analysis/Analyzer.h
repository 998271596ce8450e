#pragma once
// The module's scene-analysis dispatcher: keeps every analysis job by its
// task key and the current token, the key of the local analysis that last
// reported, which the DCC scripts ask for over the local RPC server.
// The job map is touched on the GUI thread only; the token is written by the
// worker too, so it sits behind a lock and is read as a copy.
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>

#include "Analysis/AnalysisInterface.h"

class Analyzer
{
public:
    static Analyzer* Instance();

    Analyzer(const Analyzer&) = delete;
    Analyzer& operator=(const Analyzer&) = delete;

    QString GetToken() const;
    void SetToken(const QString& token);

    // Registers `job` under `key`, replacing a job already there (the
    // registration step of pushing a task). GUI thread.
    void Insert(const QString& key, std::shared_ptr<AnalysisInterface> job);
    // Cancels and forgets the job of `key`; an unknown key does nothing.
    void Remove(const QString& key);
    // Hands `dir` to the job registered under `token`; an unknown token does
    // nothing. GUI thread.
    void DeliverResult(const QString& token, const QString& dir);

    // A copy of the job map, for readers such as the cache cleaner.
    QMap<QString, std::shared_ptr<AnalysisInterface>> Jobs() const;

private:
    Analyzer() = default;

    mutable std::mutex tokenMutex;
    QString token;
    QMap<QString, std::shared_ptr<AnalysisInterface>> jobs;
};
