#pragma once
// The module's scene-analysis dispatcher: builds one job per analysis task,
// keeps it by the task key and runs it on a single worker, one at a time in
// push order. It also holds the current token, the key of the local analysis
// that last reported, which the DCC scripts ask for over the local RPC server.
//
// Threads: the job map is touched on the GUI thread only; the worker holds
// the job it runs. The token is written by the worker too, so it sits behind
// a lock and is read as a copy.
//
// Teardown (Destroy, also run when the application object goes): queued jobs
// are skipped, a running job is abandoned (a DCC run ends with its process
// group), no job's Cancel runs, then the worker is joined.
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>

#include "Analysis/AnalysisInterface.h"
#include "Model/TaskAnalysis.h"

class TaskPool;

class Analyzer {
public:
    // Created on the heap on first use.
    static Analyzer* Instance();
    // Ends the instance (see above); the next Instance() makes a new one.
    static void Destroy();

    Analyzer(const Analyzer&) = delete;
    Analyzer& operator=(const Analyzer&) = delete;
    ~Analyzer();

    QString GetToken() const;
    void SetToken(const QString& token);

    // Builds the job for `task` by its flags (cloud; else fetched; else
    // local), registers it under the task's key and queues its run. GUI thread.
    void Push(const std::shared_ptr<Model::TaskAnalysis>& task);
    // Registers `job` under `key`, replacing a job already there; a replaced
    // job whose run is still queued does nothing when its turn comes.
    // GUI thread.
    void Insert(const QString& key, std::shared_ptr<AnalysisInterface> job);
    // Cancels and forgets the job of `key`; an unknown key does nothing.
    void Remove(const QString& key);
    // Hands `dir` to the job registered under `token`; an unknown token does
    // nothing. GUI thread.
    void DeliverResult(const QString& token, const QString& dir);

    // A copy of the job map, for readers such as the cache cleaner.
    QMap<QString, std::shared_ptr<AnalysisInterface>> Jobs() const;

private:
    Analyzer();

    // What the jobs' callbacks and runs share with the analyzer; they hold
    // it, so a callback never reaches a gone analyzer.
    struct Shared {
        mutable std::mutex mutex;
        QString token;
        bool stopping = false;
        std::shared_ptr<AnalysisInterface> running;
        bool IsStopping() const;
    };
    struct Entry {
        std::shared_ptr<AnalysisInterface> job;
        // Set when a later job took the key before this one ran.
        std::shared_ptr<bool> replaced;
    };

    AnalysisInterface::Update SignalUpdate() const;
    AnalysisInterface::Update LocalUpdate() const;

    std::shared_ptr<Shared> shared;
    QMap<QString, Entry> jobs;
    std::unique_ptr<TaskPool> pool;
};
