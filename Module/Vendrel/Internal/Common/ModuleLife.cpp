#include "Common/ModuleLife.h"

namespace ModuleLife {

const Sync::Context::Type& Context()
{
    // Never destroyed: work still unwinding at exit may hold or reach it.
    static const auto* context = new Sync::Context::Type(Sync::Context::New());
    return *context;
}

bool Ended()
{
    return Context()->IsCancelled();
}

void End()
{
    Context()->Cancel();
}

} // namespace ModuleLife
