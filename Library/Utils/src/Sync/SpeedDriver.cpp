/*
 * Ticks the registered calculators from one timer on the application's thread. Register stores
 * weak references, Wake queues Resume, which starts the timer, and Tick stops it again when no
 * calculator has anything left to report. Without an application object, registering and waking do
 * nothing.
 */
#include "Sync/SpeedDriver.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace Sync {

SpeedDriver::SpeedDriver() = default;

SpeedDriver* SpeedDriver::Instance()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr; // no GUI thread: calculators report on Add only

    static SpeedDriver* driver = [app] {
        auto* d = new SpeedDriver();
        d->moveToThread(app->thread());
        return d;
    }();
    return driver;
}

void SpeedDriver::Register(const std::shared_ptr<SpeedCalculator::State>& state)
{
    SpeedDriver* driver = Instance();
    if (!driver)
        return;
    std::lock_guard lock(driver->mutex_);
    std::erase_if(driver->states_, [](const auto& s) { return s.expired(); });
    driver->states_.push_back(state);
}

void SpeedDriver::Wake()
{
    // Queued because Add may run on any thread, while the timer may be touched only on the
    // driver's own.
    if (SpeedDriver* driver = Instance())
        QMetaObject::invokeMethod(
            driver, [driver] { driver->Resume(); }, Qt::QueuedConnection);
}

bool SpeedDriver::Running()
{
    SpeedDriver* driver = Instance();
    return driver && driver->running_;
}

void SpeedDriver::Resume()
{
    // Created here rather than in the constructor, which can run on another thread before the
    // driver is moved.
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, &SpeedDriver::Tick);
    }
    if (!timer_->isActive())
        timer_->start(static_cast<int>(timing_.tick.count()));
    running_ = true;
}

void SpeedDriver::Tick()
{
    // Strong references keep each state alive through its tick, and callbacks run after mutex_ is
    // released, so they may create a calculator, which locks it in Register.
    std::vector<std::shared_ptr<SpeedCalculator::State>> live;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(states_, [](const auto& s) { return s.expired(); });
        for (const auto& weak : states_) {
            if (auto s = weak.lock())
                live.push_back(std::move(s));
        }
    }
    const auto now = std::chrono::steady_clock::now();
    bool needed = false;
    for (const auto& state : live) {
        state->Tick(now);
        needed = state->NeedsTicks() || needed;
    }
    // An Add that comes after this check posts a wake, which runs after this
    // tick and starts the timer again.
    if (!needed) {
        timer_->stop();
        running_ = false;
    }
}

} // namespace Sync
