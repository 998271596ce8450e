/*
 * Adds up byte counts under one mutex and turns them into progress reports. Add reports once the
 * interval has passed and Finish forces the last report, while the other calls only change what
 * the next one shows. The callback runs with the mutex held, so a slow one holds up the other
 * workers.
 */
#include "Http/ProgressReporter.h"

#include <algorithm>
#include <limits>

namespace Net {

ProgressReporter::ProgressReporter(Callback callback, std::chrono::milliseconds interval)
    : callback(std::move(callback))
    , interval(interval)
{
}

void ProgressReporter::AddTotal(qint64 bytes)
{
    std::lock_guard lock(mutex);
    total += std::max<qint64>(0, bytes);
}

void ProgressReporter::Add(qint64 bytes)
{
    std::lock_guard lock(mutex);
    // bytes is negative when an upload is rewound, so the sum is kept from falling below 0.
    done = std::max<qint64>(0, done + bytes);
    sinceReport += bytes;
    ReportLocked(false);
}

void ProgressReporter::SetFileCount(int count)
{
    std::lock_guard lock(mutex);
    fileCount = count;
}

void ProgressReporter::FileDone()
{
    std::lock_guard lock(mutex);
    ++filesDone;
}

void ProgressReporter::Finish()
{
    std::lock_guard lock(mutex);
    if (finished)
        return;
    ReportLocked(true);
    // Set after the report, since ReportLocked returns at once when it is true.
    finished = true;
}

void ProgressReporter::ReportLocked(bool force)
{
    if (finished || !callback)
        return;
    const auto now = std::chrono::steady_clock::now();
    const auto elapsed = now - lastReport;
    if (!force && elapsed < interval)
        return;
    // The floor avoids a division by zero when a forced report directly follows another.
    const double seconds = std::max(0.001, std::chrono::duration<double>(elapsed).count());
    auto speed = Sync::Speed::New();
    // With 100 bytes announced and 120 moved, the total shown is 120.
    speed->totalSize = std::max(total, done);
    speed->transferredSize = done;
    speed->increment = std::int32_t(std::clamp<qint64>(sinceReport, std::numeric_limits<std::int32_t>::min(),
                                                       std::numeric_limits<std::int32_t>::max()));
    speed->percent = Sync::Speed::Percent(done, speed->totalSize);
    if (force && total > 0 && done >= total)
        speed->percent = 100;
    const QString text = fileCount > 1 ? QString("%1/%2").arg(filesDone).arg(fileCount)
                                       : Sync::Speed::FormatProgress(done, speed->totalSize);
    speed->progressText = text.toStdString();
    speed->speedText = Sync::Speed::FormatRate(double(std::max<qint64>(0, sinceReport)) / seconds).toStdString();
    sinceReport = 0;
    lastReport = now;
    callback(speed);
}

} // namespace Net
