#pragma once
// Waiting in tests without long sleeps, and a port for "service down".
#include <chrono>
#include <functional>

namespace TestKit {

// Waits, turning the event loop, until `done` holds; false at the timeout.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));
// A loopback port with no listener.
int ClosedPort();

} // namespace TestKit
