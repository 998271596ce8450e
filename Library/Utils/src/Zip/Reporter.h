#pragma once

#include "Utils/Sync/Speed.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace Zip::Detail {

// Turns a running byte position into Speed reports on the calling thread:
// at most one per interval, and a last one at the end.
class Reporter {
public:
    using Progress = std::function<void(const Sync::Speed::Type&)>;
    static constexpr std::chrono::milliseconds kInterval{200};

    Reporter(std::int64_t total, Progress progress);

    // `done` is the absolute position (bytes) reached so far.
    void Update(std::int64_t done);
    void Finish();

private:
    void Emit(std::chrono::steady_clock::time_point now);

    std::int64_t total_;
    std::int64_t done_ = 0;
    std::int64_t reported_ = 0;
    Progress progress_;
    std::chrono::steady_clock::time_point last_;
};

} // namespace Zip::Detail
