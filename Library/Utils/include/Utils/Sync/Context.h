#pragma once

#include "Utils/UtilsExport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Sync {

// A cancellation and completion context shared by the jobs of one transfer.
// Contexts form a tree: cancelling one cancels every descendant. Add/Done
// count the jobs in and out; Wait blocks until the count is back to zero.
// Every member is safe to call from any thread.
class UTILS_EXPORT Context : public std::enable_shared_from_this<Context> {
public:
    using Type = std::shared_ptr<Context>;
    using CancelHandler = std::function<void()>;

    // An empty parent makes a root context.
    static Type New(const Type& parent = nullptr);

    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    void Add(int n = 1);
    void Done();
    // Blocks until every Add has met its Done.
    void Wait();
    // As Wait, at most `timeout`; true when the count reached zero.
    bool WaitFor(std::chrono::milliseconds timeout);

    // Marks this context and all its descendants cancelled and runs their
    // cancel handlers. Idempotent.
    void Cancel();
    bool IsCancelled() const { return cancelled_.load(std::memory_order_acquire); }

    // Sleeps up to `timeout`, waking early on cancellation. True when
    // cancelled. For retry pauses and polls that must stop promptly.
    bool SleepUnlessCancelled(std::chrono::milliseconds timeout);

    // Runs `handler` once when the context is cancelled (at once, on the
    // calling thread, if it already is). Returns an id for RemoveCancelHandler.
    // Handlers run on the cancelling thread and must not block.
    std::uint64_t AddCancelHandler(CancelHandler handler);
    // After it returns the handler is neither running nor will run.
    void RemoveCancelHandler(std::uint64_t id);

    Type Parent() const { return parent_; }

private:
    Context() = default;
    void AddChild(const Type& child);

    Type parent_;
    std::atomic<bool> cancelled_{false};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t pending_ = 0;
    std::vector<std::weak_ptr<Context>> children_;
    std::map<std::uint64_t, CancelHandler> handlers_;
    std::uint64_t nextHandlerId_ = 1;

    // Serialises handler runs against RemoveCancelHandler.
    std::recursive_mutex handlerRun_;
};

} // namespace Sync
