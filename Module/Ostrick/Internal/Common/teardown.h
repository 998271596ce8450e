#pragma once
// The end of the module, inside the application object's destructor: one
// cancellation that reaches every retry pause, service call, transfer and
// 7-Zip run of the module, so that its threads end at once instead of
// waiting out deadlines (no modal call is possible there, and a thread left
// running would reach objects the process is taking down). Once begun, it
// stays begun: what starts later is stopped at once.
#include <chrono>
#include <cstdint>
#include <functional>

#include <Utils/Sync/Context.h>

namespace teardown {

// Cancelled when the teardown begins: transfers hang their own contexts
// under it.
const Sync::Context::Type& context();
bool begun();
// Waits up to `span`; true (at once, or as soon as it comes) once the
// teardown has begun.
bool pause(std::chrono::milliseconds span);
// Cancels the module's context: every live Watch runs its stop.
void begin();

// While it lives, `stop` runs once when the teardown begins, on the thread
// that begins it (at once, on this thread, when it has begun already). `stop`
// must not block; the destructor waits for a run in progress.
class Watch {
public:
    explicit Watch(std::function<void()> stop);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    std::uint64_t id;
};

} // namespace teardown
