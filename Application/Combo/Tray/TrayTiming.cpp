#include "TrayTiming.h"

namespace TrayDock {

UTILS_TIMING_DEFINE(Timing)

} // namespace TrayDock
