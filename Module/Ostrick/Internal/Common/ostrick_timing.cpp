#include "Common/ostrick_timing.h"

#include <mutex>

namespace {

std::mutex& TimingMutex()
{
    static std::mutex mutex;
    return mutex;
}

OstrickTiming& CurrentTiming()
{
    static OstrickTiming timing;
    return timing;
}

} // namespace

OstrickTiming OstrickTiming::Get()
{
    std::lock_guard lock(TimingMutex());
    return CurrentTiming();
}

void OstrickTiming::Set(const OstrickTiming& timing)
{
    std::lock_guard lock(TimingMutex());
    CurrentTiming() = timing;
}
