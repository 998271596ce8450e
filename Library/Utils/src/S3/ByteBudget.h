#pragma once

#include "Utils/Sync/Context.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace S3Detail {

// A cap on the file bytes one upload call holds in memory at once. Parts and
// small files are read whole (hashed, then sent from memory), so the cap
// keeps the call's memory flat whatever the sizes and counts of its files.
class ByteBudget {
public:
    explicit ByteBudget(std::int64_t limit)
        : limit_(limit)
    {
    }

    // Waits until `bytes` fit; a piece larger than the whole cap waits until
    // nothing else is held. False when the context is cancelled first.
    bool Take(std::int64_t bytes, const Sync::Context::Type& context);
    void Give(std::int64_t bytes);

private:
    const std::int64_t limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t held_ = 0;
};

// Holds bytes of a budget for a scope.
class BudgetHold {
public:
    BudgetHold(ByteBudget& budget, std::int64_t bytes)
        : budget_(budget)
        , bytes_(bytes)
    {
    }
    ~BudgetHold() { budget_.Give(bytes_); }
    BudgetHold(const BudgetHold&) = delete;
    BudgetHold& operator=(const BudgetHold&) = delete;

private:
    ByteBudget& budget_;
    std::int64_t bytes_;
};

} // namespace S3Detail
