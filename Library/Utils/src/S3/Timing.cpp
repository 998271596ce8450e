#include "Utils/S3/Timing.h"

#include "Http/CurlTransfer.h"
#include "Utils/S3.h"

namespace S3 {

UTILS_TIMING_DEFINE(Timing)

void Init()
{
    Net::EnsureCurlInit();
}

} // namespace S3
