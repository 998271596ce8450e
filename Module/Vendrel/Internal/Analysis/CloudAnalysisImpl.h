#pragma once
// A scene analysed on the service: Exec writes a small task folder naming the
// scene and its asset files and hands it to the task upload; the result comes
// back later as a fetched cloud result.
#include <QString>

#include <memory>
#include <mutex>

#include "Analysis/CancellableAnalysis.h"

class CloudAnalysisImpl : public CancellableAnalysis {
public:
    CloudAnalysisImpl(std::shared_ptr<Model::TaskAnalysis> task, Update update);

    void Exec() override;
    // No script reports a folder for this job.
    void SetResultDir(QString dir) override;
    // The task folder once Exec has made it: clearing the cache must not
    // delete it while its files upload.
    QString GetResultDir() const override;

private:
    // Makes the task folder, named after the current second, and keeps it.
    QString MakeFolder();
    // Uploads the task folder `dir` under the upload id `key` on this thread
    // and follows its states on the row.
    void Upload(const QString& dir, pb::AppType appType, const QString& key);

    mutable std::mutex folderMutex;
    QString folder;
};
