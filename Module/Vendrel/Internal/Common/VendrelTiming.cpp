#include "Common/VendrelTiming.h"

// Supplies the out-of-class part of VendrelTiming through the Utils macro.
UTILS_TIMING_DEFINE(VendrelTiming)
