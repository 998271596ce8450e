#pragma once

#include "Utils/UtilsExport.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>

namespace Sync {

// The wait, wake, stop and cancel part of a loop that runs passes on a thread
// of its own (a session's sync loop): it waits between passes, wakes early on
// demand, and stops, cancelling the call its pass has running. What a pass
// does, and what happens when the loop ends, stays with its owner.
//
// Start and stop take Control() in turn, so that one loop runs. Every other
// member is safe to call from any thread.
class UTILS_EXPORT PassLoop {
public:
    using Clock = std::chrono::steady_clock;

    PassLoop() = default;
    PassLoop(const PassLoop&) = delete;
    PassLoop& operator=(const PassLoop&) = delete;

    std::timed_mutex& Control() { return control_; }

    // Clears the stop and any wake-up left from an earlier loop; from now on
    // Started() is true.
    void Rearm();
    bool Started() const;
    // Runs `body` on a thread of its own named `name` (at most 15
    // characters; a debugger, `top -H` and the tests tell the loop by it); an
    // earlier loop has been joined.
    void Launch(const char* name, std::function<void()> body);

    // For the loop: waits `span` (none when it is not positive), ending early
    // on a wake-up or a stop. False when the loop is to stop.
    bool Wait(Clock::duration span);
    // Ends the running wait, or the next one when none runs.
    void Wake();
    // Sets the stop, cancels the call in flight and ends the wait.
    void Stop();

    // For a pass: `cancel` cuts the call it is about to make short on a stop.
    // False when a stop came first: the pass makes no call.
    bool BeginCall(std::function<void()> cancel);
    // The call has returned; true when a stop came meanwhile (a cancelled
    // call is then no failure).
    bool EndCall();

    // Waits for the loop's thread until `deadline` (none: no limit); true
    // when it has ended or none ran.
    bool Join(std::optional<Clock::time_point> deadline = std::nullopt);
    // A thread that has not ended by its deadline is left to end on its own:
    // destroying its future would wait for it.
    void Abandon();

private:
    std::timed_mutex control_;
    std::future<void> thread_;
    mutable std::mutex mutex_;
    std::condition_variable woken_;
    bool started_ = false;
    bool stop_ = false;
    // A wake-up or stop that came while no wait was running.
    bool pending_ = false;
    std::function<void()> cancelCall_;
};

} // namespace Sync
