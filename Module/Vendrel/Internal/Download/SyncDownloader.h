#pragma once
// The automatic result download: while the customer is signed in it asks the
// service for finished result packages, fetches each into a cache archive,
// unpacks it into the task's result folder and reports every outcome. Its
// slots run on a thread of its own; polling, downloads, unpacking and reports
// run on a poll thread and three pools that exist only while it runs.
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include <TaskPool.h>
#include <Utils/Sync/Context.h>
#include <Utils/Sync/SpeedCalculator.h>

#include "Download/PackageBackoff.h"
#include "bs_proto.pb.h"

class QThread;

namespace Download {

class SyncDownloader : public QObject {
public:
    using Package = std::shared_ptr<bs::SyncDownloadResp_Pkg>;

    // Created on first use with its thread, connected to the controller's
    // login, logout and offline signals.
    static SyncDownloader* Instance();
    // Stops the download, ends the object's thread and destroys both. Called
    // by the module teardown while the application object still exists; a
    // later Instance() starts afresh.
    static void Shutdown();

    // Run on the object's thread: queue them there (the controller's signals
    // and the settings page's handlers do).
    void SlotStart();
    void SlotStop();
    void SlotEnabledChanged();
    void SlotConcurrencyChanged();

    // The cache archive of a package: "SyncDownload" in the user's cache
    // folder (Platform::Paths::CacheDir) and the slave id with every character but letters,
    // digits, "-" and "_" made "_".
    static QString CachePath(const std::string& slaveId);

private:
    SyncDownloader();
    ~SyncDownloader() override;

    void PollLoop();
    // The wait before the next poll, in the timing's units.
    int Poll();
    void Download(const Package& pkg);
    void DownloadImpl(const Package& pkg, const Sync::Context::Type& context);
    void Unzip(const Package& pkg, const std::string& zipPath);
    void UnzipImpl(const Package& pkg, const std::string& zipPath, const Sync::Context::Type& context);
    void Report(const Package& pkg, const std::string& zipPath, bool isSucceed, const std::string& errorMessage);
    void ReportImpl(const Package& pkg, const std::string& zipPath, bool isSucceed, const std::string& errorMessage,
                    const Sync::Context::Type& context);
    void AddMasterDownloadedSize(const QString& masterId, int bytes);
    // Queues `job` on `pool`, counted in and out of the current context.
    void Queue(TaskPool& pool, const std::function<void(const Sync::Context::Type&)>& job);
    // A shared copy of `pkg` that marks its slave id in flight until its last
    // job lets go of it; empty when that slave is already in flight.
    Package Claim(const bs::SyncDownloadResp_Pkg& pkg);
    bool Running() const { return poll.valid(); }

    std::atomic<bool> stopped{true};
    std::future<void> poll;
    std::mutex pollMutex;
    std::condition_variable pollWake;
    Sync::Context::Type context;
    std::unique_ptr<TaskPool> downloadPool;
    std::unique_ptr<TaskPool> unzipPool;
    std::unique_ptr<TaskPool> reportPool;
    std::mutex speedMutex;
    QMap<QString, std::shared_ptr<Sync::SpeedCalculator>> speedCalculators;
    // Slave ids whose package is queued, moving or being reported.
    std::shared_ptr<std::mutex> inFlightMutex = std::make_shared<std::mutex>();
    std::shared_ptr<QSet<QString>> inFlight = std::make_shared<QSet<QString>>();
    // Failed packages wait before they are fetched again.
    PackageBackoff backoff;
    QThread* thread = nullptr;
};

} // namespace Download
