#include "Sync/SpeedDriver.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace Sync {

SpeedDriver::SpeedDriver() = default;

void SpeedDriver::Register(const std::shared_ptr<SpeedCalculator::State>& state)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return; // no GUI thread: calculators report on Add only

    static SpeedDriver* driver = [app] {
        auto* d = new SpeedDriver();
        d->moveToThread(app->thread());
        QMetaObject::invokeMethod(d, [d] { d->Start(); }, Qt::QueuedConnection);
        return d;
    }();

    std::lock_guard lock(driver->mutex_);
    std::erase_if(driver->states_, [](const auto& s) { return s.expired(); });
    driver->states_.push_back(state);
}

void SpeedDriver::Start()
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &SpeedDriver::Tick);
    timer->start(static_cast<int>(timing_.tick.count()));
}

void SpeedDriver::Tick()
{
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
    for (const auto& state : live)
        state->Tick(now);
}

} // namespace Sync
