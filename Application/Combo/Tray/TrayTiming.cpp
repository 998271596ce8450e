#include "TrayTiming.h"

#include <mutex>

namespace TrayDock {
namespace {

std::mutex& TimingMutex()
{
    static std::mutex mutex;
    return mutex;
}

Timing& Current()
{
    static Timing timing;
    return timing;
}

} // namespace

Timing GetTiming()
{
    std::lock_guard lock(TimingMutex());
    return Current();
}

void SetTiming(const Timing& timing)
{
    std::lock_guard lock(TimingMutex());
    Current() = timing;
}

} // namespace TrayDock
