#pragma once
// Every deadline, wait and time limit of the module in one place, so that
// tests can shorten them. Read with Get() (a copy), changed with Set().
#include <chrono>

#include "Utils/Timing.h"

struct PalumoTiming : Utils::Timing<PalumoTiming> {
    // One wait for a change of the channel's state while connecting.
    std::chrono::milliseconds connectWindow{3000};
    // Sign-in, the asset sync and the usage reports.
    std::chrono::milliseconds shortDeadline{5000};
    // Every other call of the service.
    std::chrono::milliseconds callDeadline{30000};
    // The length of one of the sync loop's seconds (it waits 8 of them after
    // a good round, 1 after any other).
    std::chrono::milliseconds syncSecond{1000};
    // Failed sync rounds in a row that are tolerated; one more goes offline.
    int syncFailureLimit = 120;
    // Time limit of the WeChat requests and of the avatar download, in seconds.
    int httpSeconds = 30;
    // How long a remote-desktop client may take to start.
    std::chrono::milliseconds rdpClientStart{30000};
    // The images page fetches its list at least this often.
    std::chrono::milliseconds imageRefresh{120000};
    // How long the module's teardown waits for its threads once it has
    // cancelled their work; what still runs then is left behind.
    std::chrono::milliseconds teardownBound{2000};

    UTILS_TIMING_STORE(PalumoTiming);
};
