#include "Utils/S3/Timing.h"

#include "Utils/S3.h"

namespace S3 {

UTILS_TIMING_DEFINE(Timing)

// libcurl loads and sets itself up at the first transfer (Http/CurlLibrary.h),
// off the start of the program.
void Init() {}

} // namespace S3
