/*
 * Provides the definition behind PalumoTiming's shared values, in one source file.
 */
#include "PalumoTiming.h"

UTILS_TIMING_DEFINE(PalumoTiming)
