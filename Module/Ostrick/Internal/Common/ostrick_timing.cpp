/*
 * Holds the UTILS_TIMING_DEFINE for OstrickTiming, whose defaults stand in the header.
 */
#include "Common/ostrick_timing.h"

UTILS_TIMING_DEFINE(OstrickTiming)
