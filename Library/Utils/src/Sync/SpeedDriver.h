#pragma once

#include "Utils/Sync/SpeedCalculator.h"

#include <QObject>

class QTimer;

#include <atomic>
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
    // Bytes came since the last report, or the last report has not yet said
    // the rate fell to nothing: the timer is still needed.
    bool NeedsTicks();
};

// The one GUI-thread timer that lets idle calculators report a falling rate.
// Calculators on threads without an event loop never own a timer. It runs
// only while a calculator has a rate left to report: a host idling in the
// tray with finished transfers is not woken ten times a second.
class SpeedDriver : public QObject {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds tick{100};
    };

    static void Register(const std::shared_ptr<SpeedCalculator::State>& state);
    // A calculator has bytes again: the timer runs until it has reported them.
    static void Wake();
    static bool Running();

private:
    SpeedDriver();
    static SpeedDriver* Instance();
    void Resume();
    void Tick();

    std::mutex mutex_;
    QTimer* timer_ = nullptr;
    std::atomic<bool> running_{false};
    std::vector<std::weak_ptr<SpeedCalculator::State>> states_;
    Timing timing_;
};

} // namespace Sync
