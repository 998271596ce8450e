/*
 * Writes one glog error line, keeping glog out of the header.
 */
#include "Controller/WaitFailure.h"

#include <glog/logging.h>

namespace WaitFailure {

void Log(const char* step, const char* what)
{
    LOG(ERROR) << "Controller::RunWithWait " << step << " exception:" << what;
}

} // namespace WaitFailure
