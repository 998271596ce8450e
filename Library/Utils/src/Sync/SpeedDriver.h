#pragma once

#include "Utils/Sync/SpeedCalculator.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace Sync {

struct SpeedCalculator::State {
    using Clock = std::chrono::steady_clock;

    std::recursive_mutex mutex;
    bool alive = true;
    Callback callback;
    std::chrono::milliseconds interval{1000};
    std::int64_t totalSize = 0;
    std::int64_t done = 0;
    std::int64_t sinceReport = 0;
    bool idleReported = true;
    Clock::time_point lastReport;

    void ReportLocked(Clock::time_point now);
    void Tick(Clock::time_point now);
};

// The one GUI-thread timer that lets idle calculators report a falling rate.
// Calculators on threads without an event loop never own a timer.
class SpeedDriver : public QObject {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds tick{100};
    };

    static void Register(const std::shared_ptr<SpeedCalculator::State>& state);

private:
    SpeedDriver();
    void Start();
    void Tick();

    std::mutex mutex_;
    std::vector<std::weak_ptr<SpeedCalculator::State>> states_;
    Timing timing_;
};

} // namespace Sync
