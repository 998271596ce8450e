#pragma once
// The module's life as one cancellation context. The module teardown ends it
// once, and the module cannot start again afterwards: every service call,
// web read, retry pause and transfer hung under it ends at once, and one that
// starts later is cancelled as it starts.
#include <Utils/Sync/Context.h>

namespace ModuleLife {

// The same context for the whole process; cancelled by End().
const Sync::Context::Type& Context();
// True once the teardown has begun.
bool Ended();
// For the module teardown only.
void End();

} // namespace ModuleLife
