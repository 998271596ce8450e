/*
 * Gives the macro's definitions for WidgetTiming a single translation unit.
 */
#include "Utils/WidgetTiming.h"

UTILS_TIMING_DEFINE(WidgetTiming)
