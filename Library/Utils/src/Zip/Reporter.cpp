/*
 * Holds back frequent position updates and turns them into speed reports. Update and Finish move
 * the position, and Emit measures bytes and time since the previous report before calling the
 * callback.
 */
#include "Zip/Reporter.h"

#include <algorithm>
#include <limits>

namespace Zip::Detail {

Reporter::Reporter(std::int64_t total, Progress progress)
    : total_(total)
    , progress_(std::move(progress))
    , last_(std::chrono::steady_clock::now())
{
}

void Reporter::Update(std::int64_t done)
{
    // The position never goes back, so an increment cannot be negative.
    done_ = std::max(done_, done);
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ >= kInterval)
        Emit(now);
}

void Reporter::Finish()
{
    // Brings a short count up to the total, so the last report is complete.
    done_ = std::max(done_, total_);
    Emit(std::chrono::steady_clock::now());
}

void Reporter::Emit(std::chrono::steady_clock::time_point now)
{
    if (!progress_)
        return;
    // The 1 ms floor avoids dividing by zero. 1,000,000 bytes in 0.25 s give 4,000,000 bytes per
    // second.
    const double seconds = std::max(1e-3, std::chrono::duration<double>(now - last_).count());
    const std::int64_t increment = done_ - reported_;
    auto speed = Sync::Speed::New();
    speed->totalSize = total_;
    speed->transferredSize = done_;
    // Capped to fit 32 bits; the rate below uses the full increment.
    speed->increment =
        static_cast<std::int32_t>(std::min<std::int64_t>(increment, std::numeric_limits<std::int32_t>::max()));
    speed->percent = Sync::Speed::Percent(done_, total_);
    speed->progressText = Sync::Speed::FormatProgress(done_, total_).toStdString();
    speed->speedText = Sync::Speed::FormatRate(static_cast<double>(increment) / seconds).toStdString();
    reported_ = done_;
    last_ = now;
    progress_(speed);
}

} // namespace Zip::Detail
