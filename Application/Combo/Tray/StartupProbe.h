#pragma once

// Start-up timing for the start-up benchmark. Compiled only into the
// benchmark's own programs: its probed hosts and bare windows, built with
// DOCK_PROBED (-DDOCK_BENCH=ON). In a shipped host the marks below expand to
// nothing, so it carries no trace of the probe.
#ifdef DOCK_PROBED

#include <functional>

class QWidget;

// Off unless the environment variable "DOCK_STARTUP_PROBE" holds the
// benchmark's steady clock (in microseconds) at the moment it started this
// process. Each step then prints "dock-probe <step> <ms since that moment>"
// on standard output.
namespace StartupProbe {

bool Enabled();
void Mark(const char* step);
// Call after show(). Marks "exposed" at the first expose of `window` and
// "usable" once the page in sight is in use: its sign-in form painted under
// its module's sheet, focused and enabled, and the event loop back for
// input after it; or its web view's page loaded. With
// "DOCK_STARTUP_PROBE_CLOSE" set to "exposed" or "usable" it then closes the
// window at that mark, as a user closing it to the tray. With
// "DOCK_STARTUP_PROBE_SIGNIN" set as well it first signs in once usable,
// closing the window once signed in (see SignIn).
void WatchExpose(QWidget* window);
// For the benchmark's signed-in case: signs in through the login page on
// show with the account "DOCK_STARTUP_PROBE_SIGNIN" holds ("name /
// password"), as a user would, marks "signed-in" once the login page has
// gone and runs `done`. A brand without accounts (an empty variable) counts
// as signed in once its page is in use.
void SignIn(QWidget* window, std::function<void()> done);

} // namespace StartupProbe

#define DOCK_PROBE_MARK(step) StartupProbe::Mark(step)
#define DOCK_PROBE_WATCH(window) StartupProbe::WatchExpose(window)

#else

#define DOCK_PROBE_MARK(step) static_cast<void>(0)
#define DOCK_PROBE_WATCH(window) static_cast<void>(0)

#endif
