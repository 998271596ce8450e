#include "Utils/S3/Timing.h"

#include "Http/CurlTransfer.h"
#include "Utils/S3.h"

#include <mutex>

namespace S3 {
namespace {
std::mutex mutex;
Timing current;
} // namespace

Timing Timing::Get()
{
    std::lock_guard lock(mutex);
    return current;
}

void Timing::Set(const Timing& timing)
{
    std::lock_guard lock(mutex);
    current = timing;
}

void Init()
{
    Net::EnsureCurlInit();
}

} // namespace S3
