#include "PalumoTiming.h"

#include <mutex>

namespace {

std::mutex& TimingMutex()
{
    static std::mutex mutex;
    return mutex;
}

PalumoTiming& CurrentTiming()
{
    static PalumoTiming timing;
    return timing;
}

} // namespace

PalumoTiming PalumoTiming::Get()
{
    std::lock_guard lock(TimingMutex());
    return CurrentTiming();
}

void PalumoTiming::Set(const PalumoTiming& timing)
{
    std::lock_guard lock(TimingMutex());
    CurrentTiming() = timing;
}
