#pragma once

#include <chrono>

namespace TrayDock {

// Every wait of the tray host; tests shorten them.
struct Timing {
    std::chrono::milliseconds firstCheckDelay{std::chrono::seconds(60)};
    std::chrono::milliseconds checkPeriod{std::chrono::hours(2)};
    // A second start waits this long for the running host, twice at most.
    std::chrono::milliseconds activateConnectTimeout{30000};
    std::chrono::milliseconds activateCloseTimeout{30000};
    std::chrono::milliseconds exitPause{200};
};

Timing GetTiming();
void SetTiming(const Timing& timing);

} // namespace TrayDock
