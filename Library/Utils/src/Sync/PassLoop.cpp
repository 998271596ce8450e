/*
 * Runs a loop body on its own named thread and lets other threads wake, stop or join it. The body
 * pauses in Wait, which returns false once Stop was called, and brackets a blocking call with
 * BeginCall and EndCall so that Stop can cancel it. Rearm clears the flags for a new run.
 */
#include "Utils/Sync/PassLoop.h"

#include <pthread.h>

namespace Sync {

void PassLoop::Rearm()
{
    std::lock_guard lock(mutex_);
    started_ = true;
    stop_ = false;
    pending_ = false;
}

bool PassLoop::Started() const
{
    std::lock_guard lock(mutex_);
    return started_;
}

void PassLoop::Launch(const char* name, std::function<void()> body)
{
    thread_ = std::async(std::launch::async, [name, body = std::move(body)]() {
        pthread_setname_np(pthread_self(), name);
        body();
    });
}

bool PassLoop::Wait(Clock::duration span)
{
    std::unique_lock lock(mutex_);
    if (span > Clock::duration::zero())
        woken_.wait_until(lock, Clock::now() + span, [this]() { return stop_ || pending_; });
    pending_ = false;
    return !stop_;
}

void PassLoop::Wake()
{
    std::lock_guard lock(mutex_);
    // Remembered when no wait runs, so a wake-up during a pass is not lost.
    pending_ = true;
    woken_.notify_all();
}

void PassLoop::Stop()
{
    std::lock_guard lock(mutex_);
    stop_ = true;
    // Called with mutex_ held, so EndCall cannot clear the function while it runs.
    if (cancelCall_)
        cancelCall_();
    woken_.notify_all();
}

bool PassLoop::BeginCall(std::function<void()> cancel)
{
    std::lock_guard lock(mutex_);
    if (stop_)
        return false;
    cancelCall_ = std::move(cancel);
    return true;
}

bool PassLoop::EndCall()
{
    std::lock_guard lock(mutex_);
    cancelCall_ = nullptr;
    return stop_;
}

bool PassLoop::Join(std::optional<Clock::time_point> deadline)
{
    if (!thread_.valid())
        return true;
    if (deadline && thread_.wait_until(*deadline) != std::future_status::ready)
        return false;
    // Rethrows an exception that left the body and empties the future, so a later Join returns
    // true at once.
    thread_.get();
    return true;
}

void PassLoop::Abandon()
{
    // The destructor of a future from std::async blocks until its task ends; moving it to a heap
    // object that is not deleted avoids that wait.
    if (thread_.valid())
        new std::future<void>(std::move(thread_));
}

} // namespace Sync
