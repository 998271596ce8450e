#pragma once

// Turns byte counts from one or several worker threads into Sync::Speed
// reports at most once per interval. The callback runs on a worker thread,
// one report at a time; Finish() makes the last report, after which the
// reporter never calls it again.

#include "Utils/Sync/Speed.h"

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>

namespace Net {

class ProgressReporter {
public:
    using Callback = std::function<void(const Sync::Speed::Type&)>;

    ProgressReporter(Callback callback, std::chrono::milliseconds interval);

    void AddTotal(qint64 bytes);
    void Add(qint64 bytes);
    // Files done out of a batch; shown as "done/count" when count > 1.
    void SetFileCount(int count);
    void FileDone();
    void Finish();

private:
    void ReportLocked(bool force);

    Callback callback;
    std::chrono::milliseconds interval;
    std::recursive_mutex mutex;
    qint64 total = 0;
    qint64 done = 0;
    qint64 sinceReport = 0;
    int fileCount = 0;
    int filesDone = 0;
    bool finished = false;
    std::chrono::steady_clock::time_point lastReport = std::chrono::steady_clock::now();
};

} // namespace Net
