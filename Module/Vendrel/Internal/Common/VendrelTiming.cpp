#include "Common/VendrelTiming.h"

#include <mutex>

namespace {

std::mutex& TimingMutex()
{
    static std::mutex mutex;
    return mutex;
}

VendrelTiming& CurrentTiming()
{
    static VendrelTiming timing;
    return timing;
}

} // namespace

VendrelTiming VendrelTiming::Get()
{
    std::lock_guard lock(TimingMutex());
    return CurrentTiming();
}

void VendrelTiming::Set(const VendrelTiming& timing)
{
    std::lock_guard lock(TimingMutex());
    CurrentTiming() = timing;
}
