#pragma once

#include <functional>

class QWidget;

// Start-up timing for the start-up benchmark; off unless the environment
// variable "DOCK_STARTUP_PROBE" holds the benchmark's steady clock (in
// microseconds) at the moment it started this process. Each step then prints
// "dock-probe <step> <ms since that moment>" on standard output.
namespace StartupProbe {

bool Enabled();
void Mark(const char* step);
// Marks "exposed" at the first expose of `window` (call it after show()). With
// "DOCK_STARTUP_PROBE_CLOSE" set as well it then closes the window, as a user
// closing it to the tray.
// With "DOCK_STARTUP_PROBE_SIGNIN" set as well it first signs in, closing the
// window once signed in (see SignIn).
void WatchExpose(QWidget* window);
// For the benchmark's signed-in case: signs in through the login page on
// show with the account "DOCK_STARTUP_PROBE_SIGNIN" holds ("name /
// password"), as a user would, or, for a brand without accounts, waits for
// the web page on show to load; then marks "signed-in" and runs `done`.
void SignIn(QWidget* window, std::function<void()> done);

} // namespace StartupProbe
