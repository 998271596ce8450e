#pragma once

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
void WatchExpose(QWidget* window);

} // namespace StartupProbe
