#pragma once
// Waiting in tests without long sleeps, and a port for "service down".
#include <chrono>
#include <functional>

namespace TestKit {

// Waits, turning the event loop, until `done` holds; false at the timeout. The
// deadline is generous: it costs time only when the test fails, and a loaded
// machine must not turn a slow event into a failure.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));
// Runs every event posted before the call: a marker queued now is handled
// only after them. False when the marker never came.
bool RunPostedEvents();
// A loopback port with no listener.
int ClosedPort();

} // namespace TestKit
