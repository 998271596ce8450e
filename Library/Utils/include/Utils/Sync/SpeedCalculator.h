#pragma once

#include "Utils/UtilsExport.h"
#include "Utils/Sync/Speed.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace Sync {

// Turns byte counts added from any thread into periodic Speed reports.
// May be created on any thread, also one without an event loop: a report is
// computed on an Add once the interval has passed, and one process-wide timer
// on the GUI thread (when an application object exists) also reports idle
// calculators, so the rate falls to "0.00Kbps" when the bytes stop.
// The callback runs on the adding thread or on the GUI thread; after the
// destructor returns it no longer runs.
class UTILS_EXPORT SpeedCalculator {
public:
    using Callback = std::function<void(const Speed::Type&)>;

    // intervalSeconds: the time between reports; totalSize: the bytes
    // expected in all, for percent and progress text (<= 0: unknown).
    SpeedCalculator(int intervalSeconds, std::int64_t totalSize, Callback callback);
    SpeedCalculator(std::chrono::milliseconds interval, std::int64_t totalSize, Callback callback);
    ~SpeedCalculator();
    SpeedCalculator(const SpeedCalculator&) = delete;
    SpeedCalculator& operator=(const SpeedCalculator&) = delete;

    void Add(std::int64_t bytes);
    void SetTotalSize(std::int64_t totalSize);
    // Reports now, whatever the interval (e.g. once at the end of a transfer).
    void Flush();
    // Whether the process-wide timer runs: only while some calculator still
    // has a rate to report.
    static bool TimerRunning();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace Sync
