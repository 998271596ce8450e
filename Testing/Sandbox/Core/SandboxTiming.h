#pragma once
// How fast the sandbox's scripted timelines move: a task renders a frame per
// step, a node boots in a few steps. Tests shorten the step.
#include <chrono>

#include <Utils/Timing.h>

namespace Sandbox {

struct SandboxTiming : Utils::Timing<SandboxTiming> {
    std::chrono::milliseconds step{std::chrono::seconds(3)};
    UTILS_TIMING_STORE(SandboxTiming);
};

} // namespace Sandbox
