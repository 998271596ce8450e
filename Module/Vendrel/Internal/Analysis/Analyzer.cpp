/*
 * Turns analysis tasks into jobs and runs them one after another on a single worker. Push picks
 * the job class, registers the job and queues a closure that publishes it as running, executes it
 * and clears it again. Jobs report through callbacks that emit a Controller signal, and a script's
 * result folder finds its job by key in DeliverResult. Closures and callbacks co-own the Shared
 * block, so they can still read its stopping flag during teardown.
 */
#include "Analysis/Analyzer.h"

#include <QCoreApplication>

#include <TaskPool.h>

#include "Analysis/AnalysisImpl.h"
#include "Analysis/CloudAnalysisImpl.h"
#include "Analysis/TaskSyncAnalysisImpl.h"
#include "Controller/Controller.h"

namespace {

std::mutex& InstanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

Analyzer*& CurrentInstance()
{
    static Analyzer* instance = nullptr;
    return instance;
}

} // namespace

Analyzer* Analyzer::Instance()
{
    std::lock_guard lock(InstanceMutex());
    auto*& instance = CurrentInstance();
    if (!instance) {
        instance = new Analyzer();
        // Before the application object goes: a run still waiting on a DCC
        // must not outlive the objects its callback reaches.
        qAddPostRoutine(&Analyzer::Destroy);
    }
    return instance;
}

void Analyzer::Destroy()
{
    Analyzer* instance = nullptr;
    {
        std::lock_guard lock(InstanceMutex());
        // Taken out under the lock but deleted after it: the destructor waits for the worker, and
        // Instance() must not block meanwhile. A second call swaps out null and deletes nothing.
        std::swap(instance, CurrentInstance());
    }
    delete instance;
}

Analyzer::Analyzer()
    : shared(std::make_shared<Shared>())
    , pool(std::make_unique<TaskPool>(1, false, 0))
{
}

Analyzer::~Analyzer()
{
    std::shared_ptr<AnalysisInterface> running;
    {
        std::lock_guard lock(shared->mutex);
        // Setting the flag and reading the running job under one lock leaves no gap: a closure
        // either sees stopping and returns, or has already published its job, which is then
        // abandoned.
        shared->stopping = true;
        running = shared->running;
    }
    if (running)
        running->Abandon();
    // Joins the worker, so it comes after Abandon; a local run has no time limit of its own.
    pool.reset();
}

bool Analyzer::Shared::IsStopping() const
{
    std::lock_guard lock(mutex);
    return stopping;
}

QString Analyzer::GetToken() const
{
    std::lock_guard lock(shared->mutex);
    return shared->token;
}

void Analyzer::SetToken(const QString& value)
{
    std::lock_guard lock(shared->mutex);
    shared->token = value;
}

AnalysisInterface::Update Analyzer::SignalUpdate() const
{
    return [shared = shared](std::shared_ptr<Model::TaskAnalysis>&) {
        if (!shared->IsStopping())
            emit Controller::Instance()->SglAnalysisTaskUpdated();
    };
}

AnalysisInterface::Update Analyzer::LocalUpdate() const
{
    return [shared = shared](std::shared_ptr<Model::TaskAnalysis>& task) {
        QString key;
        {
            // The record's lock is released before the shared one is taken, so the two are never
            // nested here.
            auto lock = task->Lock();
            key = task->id;
        }
        {
            std::lock_guard lock(shared->mutex);
            if (shared->stopping)
                return;
            shared->token = key;
        }
        // Emitted outside the lock, since a directly connected slot that calls GetToken would lock
        // the same mutex again.
        emit Controller::Instance()->SglAnalysisTaskUpdated();
    };
}

void Analyzer::Push(const std::shared_ptr<Model::TaskAnalysis>& task)
{
    if (!task)
        return;
    QString key;
    bool cloud = false;
    bool fetched = false;
    {
        auto lock = task->Lock();
        key = task->id;
        cloud = task->isCloud;
        fetched = task->isSync;
    }
    std::shared_ptr<AnalysisInterface> job;
    if (cloud)
        job = std::make_shared<CloudAnalysisImpl>(task, SignalUpdate());
    else if (fetched)
        job = std::make_shared<TaskSyncAnalysisImpl>(task, SignalUpdate());
    else
        job = std::make_shared<AnalysisImpl>(task, LocalUpdate());
    Insert(key, job);
    // Read after Insert, which creates the flag. Pushing key "k" twice sets the first closure's
    // flag, so if still queued it returns, and the second runs.
    const auto replaced = jobs.value(key).replaced;
    pool->Push([shared = shared, job, replaced] {
        {
            std::lock_guard lock(shared->mutex);
            if (shared->stopping || *replaced)
                return;
            shared->running = job;
        }
        // Runs unlocked, because the job's callbacks take this mutex themselves.
        job->Exec();
        std::lock_guard lock(shared->mutex);
        shared->running.reset();
    });
}

void Analyzer::Insert(const QString& key, std::shared_ptr<AnalysisInterface> job)
{
    std::lock_guard lock(shared->mutex);
    const auto found = jobs.constFind(key);
    if (found != jobs.constEnd())
        *found->replaced = true;
    jobs.insert(key, Entry{std::move(job), std::make_shared<bool>(false)});
}

void Analyzer::Remove(const QString& key)
{
    const auto found = jobs.constFind(key);
    if (found == jobs.constEnd())
        return;
    const auto job = found->job;
    if (job)
        job->Cancel();
    jobs.remove(key);
    emit Controller::Instance()->SglAnalysisTaskUpdated();
}

void Analyzer::DeliverResult(const QString& token, const QString& dir)
{
    const auto found = jobs.constFind(token);
    if (found == jobs.constEnd() || !found->job)
        return;
    // A copy: the job may reach the GUI and remove itself while it reads.
    const auto job = found->job;
    job->SetResultDir(dir);
}

QMap<QString, std::shared_ptr<AnalysisInterface>> Analyzer::Jobs() const
{
    QMap<QString, std::shared_ptr<AnalysisInterface>> copy;
    for (auto it = jobs.cbegin(); it != jobs.cend(); ++it)
        copy.insert(it.key(), it->job);
    return copy;
}
