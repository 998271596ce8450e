/*
 * Measures one transfer and reports its progress and rate to a callback. Add collects bytes and
 * reports by itself once the interval has passed; between calls, SpeedDriver ticks the shared
 * State so that a stalled transfer is still reported. The State has its own lock, and the driver
 * may briefly keep it alive after the calculator is gone, which is why alive is checked before a
 * report.
 */
#include "Utils/Sync/SpeedCalculator.h"

#include "Sync/SpeedDriver.h"

#include <algorithm>
#include <limits>

namespace Sync {

using Clock = std::chrono::steady_clock;

SpeedCalculator::SpeedCalculator(int intervalSeconds, std::int64_t totalSize, Callback callback)
    : SpeedCalculator(std::chrono::milliseconds(std::max(1, intervalSeconds) * 1000LL), totalSize, std::move(callback))
{
}

SpeedCalculator::SpeedCalculator(std::chrono::milliseconds interval, std::int64_t totalSize, Callback callback)
    : state_(std::make_shared<State>())
{
    state_->interval = std::max(interval, std::chrono::milliseconds(1));
    state_->totalSize = totalSize;
    state_->callback = std::move(callback);
    state_->lastReport = Clock::now();
    SpeedDriver::Register(state_);
}

SpeedCalculator::~SpeedCalculator()
{
    // Waits for a report running on another thread, so no callback starts after destruction. The
    // mutex is recursive, so a callback may also destroy its calculator on its own thread.
    std::lock_guard lock(state_->mutex);
    state_->alive = false;
    state_->callback = nullptr;
}

void SpeedCalculator::Add(std::int64_t bytes)
{
    bool woke = false;
    {
        std::lock_guard lock(state_->mutex);
        // Must be read before the counters change: it is true only for the Add that ends an idle
        // spell, so a busy transfer does not post a wake for every block.
        woke = !state_->NeedsTicks();
        state_->done += bytes;
        state_->sinceReport += bytes;
        state_->idleReported = false;
        const auto now = Clock::now();
        if (now - state_->lastReport >= state_->interval)
            state_->ReportLocked(now);
    }
    if (woke)
        SpeedDriver::Wake();
}

bool SpeedCalculator::TimerRunning()
{
    return SpeedDriver::Running();
}

void SpeedCalculator::SetTotalSize(std::int64_t totalSize)
{
    std::lock_guard lock(state_->mutex);
    state_->totalSize = totalSize;
}

void SpeedCalculator::Flush()
{
    std::lock_guard lock(state_->mutex);
    state_->ReportLocked(Clock::now());
}

void SpeedCalculator::State::ReportLocked(Clock::time_point now)
{
    if (!alive || !callback)
        return;
    const double seconds = std::max(1e-3, std::chrono::duration<double>(now - lastReport).count());
    auto speed = Speed::New();
    speed->totalSize = std::max<std::int64_t>(0, totalSize);
    speed->transferredSize = done;
    // The increment is a 32-bit field: 5000000000 bytes since the last report are given as
    // 2147483647, while transferredSize keeps the full count.
    speed->increment = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sinceReport, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    speed->percent = Speed::Percent(done, totalSize);
    speed->progressText = Speed::FormatProgress(done, totalSize).toStdString();
    speed->speedText = Speed::FormatRate(static_cast<double>(sinceReport) / seconds).toStdString();
    // A report that carried bytes leaves this false, so ticks go on until one more report shows
    // 0.00Kbps; that one sets it and NeedsTicks turns false.
    idleReported = sinceReport == 0;
    sinceReport = 0;
    lastReport = now;
    // A copy: the callback may destroy its own calculator.
    auto report = callback;
    report(speed);
}

bool SpeedCalculator::State::NeedsTicks()
{
    std::lock_guard lock(mutex);
    return alive && !(sinceReport == 0 && idleReported);
}

void SpeedCalculator::State::Tick(Clock::time_point now)
{
    std::lock_guard lock(mutex);
    if (!alive || now - lastReport < interval)
        return;
    if (sinceReport == 0 && idleReported)
        return;
    ReportLocked(now);
}

} // namespace Sync
