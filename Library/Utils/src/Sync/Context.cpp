/*
 * Joins a counter of pending work with a cancel flag that spreads from a parent to its children.
 * Add and Done move the counter, and Wait or WaitFor block until it is zero or less. Cancel acts
 * once: it sets the flag, wakes the waiters, runs the handlers and then cancels the children,
 * which a parent lists only as weak references. The counter, child list and handlers are changed
 * under mutex_, while handlerRun_ covers a run of handlers.
 */
#include "Utils/Sync/Context.h"

#include <glog/logging.h>

namespace Sync {

Context::Type Context::New(const Type& parent)
{
    Type context(new Context());
    if (parent) {
        context->parent_ = parent;
        parent->AddChild(context);
    }
    return context;
}

Context::~Context() = default;

void Context::AddChild(const Type& child)
{
    bool cancelNow = false;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(children_, [](const std::weak_ptr<Context>& c) { return c.expired(); });
        children_.push_back(child);
        // Read under the same lock as the push: Cancel sets the flag and copies the list under
        // mutex_, so a child added during a Cancel is either in that copy or cancelled below.
        cancelNow = IsCancelled();
    }
    if (cancelNow)
        child->Cancel();
}

void Context::Add(int n)
{
    std::lock_guard lock(mutex_);
    pending_ += n;
    if (pending_ <= 0)
        changed_.notify_all();
}

void Context::Done()
{
    std::lock_guard lock(mutex_);
    if (pending_ <= 0) {
        LOG(WARNING) << "Sync::Context::Done 调用次数多于 Add";
        return;
    }
    if (--pending_ == 0)
        changed_.notify_all();
}

void Context::Wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_ <= 0; });
}

bool Context::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return pending_ <= 0; });
}

void Context::Cancel()
{
    std::vector<std::weak_ptr<Context>> children;
    {
        // Held from taking the handlers until they have run, so that
        // RemoveCancelHandler can wait for a run in progress.
        std::lock_guard run(handlerRun_);
        std::map<std::uint64_t, CancelHandler> handlers;
        {
            std::lock_guard lock(mutex_);
            // Only the first call gets past this, so handlers run at most once, and a handler that
            // calls Cancel again returns here.
            if (cancelled_.exchange(true, std::memory_order_acq_rel))
                return;
            children = children_;
            handlers.swap(handlers_);
            changed_.notify_all();
        }
        for (auto& [id, handler] : handlers) {
            if (handler)
                handler();
        }
    }
    for (const auto& weak : children) {
        if (auto child = weak.lock())
            child->Cancel();
    }
}

bool Context::SleepUnlessCancelled(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return IsCancelled(); });
}

std::uint64_t Context::AddCancelHandler(CancelHandler handler)
{
    {
        std::lock_guard lock(mutex_);
        if (!IsCancelled()) {
            const std::uint64_t id = nextHandlerId_++;
            handlers_.emplace(id, std::move(handler));
            return id;
        }
    }
    // Already cancelled: the handler runs at once on the calling thread, outside mutex_, and
    // nothing is stored for RemoveCancelHandler to find.
    if (handler)
        handler();
    return 0;
}

void Context::RemoveCancelHandler(std::uint64_t id)
{
    {
        std::lock_guard lock(mutex_);
        if (handlers_.erase(id) > 0)
            return;
    }
    // Cancel may be running it right now: wait for that run to finish
    // (same-thread reentry is allowed by the recursive mutex).
    std::lock_guard run(handlerRun_);
}

} // namespace Sync
