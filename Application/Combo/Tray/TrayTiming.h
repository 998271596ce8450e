#pragma once

#include <Utils/Timing.h>

#include <chrono>

namespace TrayDock {

// Every wait of the tray host; tests shorten them.
struct Timing : Utils::Timing<Timing> {
    std::chrono::milliseconds firstCheckDelay{std::chrono::seconds(60)};
    std::chrono::milliseconds checkPeriod{std::chrono::hours(2)};
    // A second start waits this long for the running host, twice at most.
    std::chrono::milliseconds activateConnectTimeout{30000};
    std::chrono::milliseconds activateCloseTimeout{30000};
    std::chrono::milliseconds exitPause{200};
    // The "ShowWindow" listener: connections open at once, and how long one
    // may wait for its first byte and for its message.
    int listenMaxConnections = 16;
    std::chrono::milliseconds listenFirstByteDeadline{2000};
    std::chrono::milliseconds listenDeadline{5000};
    UTILS_TIMING_STORE(Timing);
};

} // namespace TrayDock
