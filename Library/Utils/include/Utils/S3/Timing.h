#pragma once

#include "Utils/Timing.h"
#include "Utils/UtilsExport.h"

#include <chrono>
#include <cstdint>

namespace S3 {

// Limits and pauses of object-store calls; tests shorten them.
struct UTILS_EXPORT Timing : Utils::Timing<Timing> {
    std::chrono::seconds connectTimeout{15};
    std::chrono::seconds requestTimeout{60}; // metadata calls
    std::chrono::seconds stallTimeout{60};   // transfers moving no byte
    std::chrono::milliseconds reportInterval{500};
    std::chrono::milliseconds retryPause{1000};
    int attempts = 3; // per request, for transient failures
    std::int64_t multipartThreshold = 16ll << 20;
    std::int64_t partSize = 8ll << 20;      // raised so a file needs at most 10,000 parts
    int partWorkers = 8;                    // parallel parts of one file
    int objectWorkers = 8;                  // parallel objects of one list
    std::int64_t uploadMemory = 64ll << 20; // file bytes one upload call holds at once
    std::int64_t flushStep = 8ll << 20;     // a download starts writing its file out each time this much came

    UTILS_TIMING_STORE(Timing);
};

} // namespace S3
