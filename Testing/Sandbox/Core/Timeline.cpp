/*
 * Plays each script as a chain of single-shot timers: Run queues the start onto the timeline's
 * thread, and RunFrom arms the next timer once the action has returned.
 */
#include "Core/Timeline.h"

#include <QPointer>
#include <QTimer>

#include "Core/SandboxTiming.h"

namespace Sandbox {

UTILS_TIMING_DEFINE(SandboxTiming)

void Timeline::Run(std::vector<Step> script)
{
    auto shared = std::make_shared<std::vector<Step>>(std::move(script));
    QMetaObject::invokeMethod(
        this, [this, shared]() { RunFrom(shared, 0); }, Qt::QueuedConnection);
}

void Timeline::RunFrom(std::shared_ptr<std::vector<Step>> script, std::size_t index)
{
    if (index >= script->size())
        return;
    // With a 3 s step, afterSteps 2 waits 6 s; a negative count waits 0.
    const auto delay = SandboxTiming::Get().step * std::max(0, (*script)[index].afterSteps);
    QTimer::singleShot(delay, this, [this, script, index]() {
        (*script)[index].action();
        RunFrom(script, index + 1);
    });
}

} // namespace Sandbox
