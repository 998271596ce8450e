/*
 * Blocks a caller until its bytes fit under the limit, and counts them as held until Give returns
 * the same amount.
 */
#include "S3/ByteBudget.h"

namespace S3Detail {

bool ByteBudget::Take(std::int64_t bytes, const Sync::Context::Type& context)
{
    // A cancel wakes the wait; the handler only takes the lock to notify.
    const std::uint64_t handler = context ? context->AddCancelHandler([this] {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    })
                                          : 0;
    bool taken = false;
    {
        std::unique_lock lock(mutex_);
        // With a limit of 100 and 60 held, a piece of 50 waits until at most 50 are held.
        changed_.wait(lock,
                      [&] { return (context && context->IsCancelled()) || held_ == 0 || held_ + bytes <= limit_; });
        if (!(context && context->IsCancelled())) {
            held_ += bytes;
            taken = true;
        }
    }
    if (context)
        context->RemoveCancelHandler(handler);
    return taken;
}

void ByteBudget::Give(std::int64_t bytes)
{
    std::lock_guard lock(mutex_);
    held_ -= bytes;
    // Waiters ask for different amounts, so waking just one might pick a piece that still does not
    // fit.
    changed_.notify_all();
}

} // namespace S3Detail
