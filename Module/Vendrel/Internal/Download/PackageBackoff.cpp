/*
 * Keeps one entry per failed package under a mutex and compares its end time with the time the
 * caller passes in.
 */
#include "Download/PackageBackoff.h"

#include <algorithm>

#include "Common/VendrelTiming.h"

namespace Download {

bool PackageBackoff::Waiting(const QString& slaveId, Clock::time_point now) const
{
    std::lock_guard lock(mutex);
    const auto found = entries.constFind(slaveId);
    // The pause is over at the very moment it ends.
    return found != entries.constEnd() && now < found->until;
}

std::chrono::milliseconds PackageBackoff::Failed(const QString& slaveId, const QString& reason, Clock::time_point now)
{
    const VendrelTiming timing = VendrelTiming::Get();
    std::lock_guard lock(mutex);
    Entry& entry = entries[slaveId];
    // A new entry has pause 0 and takes the first pause. With a first pause of 10 s and a limit of
    // 60 s, repeats give 10, 20, 40, 60, 60.
    if (entry.pause.count() > 0 && entry.reason == reason)
        entry.pause = std::min(entry.pause * 2, timing.syncDownloadRetryLimit);
    else
        entry.pause = std::min(timing.syncDownloadRetryPause, timing.syncDownloadRetryLimit);
    entry.reason = reason;
    entry.until = now + entry.pause;
    return entry.pause;
}

void PackageBackoff::Succeeded(const QString& slaveId)
{
    std::lock_guard lock(mutex);
    entries.remove(slaveId);
}

void PackageBackoff::Clear()
{
    std::lock_guard lock(mutex);
    entries.clear();
}

} // namespace Download
