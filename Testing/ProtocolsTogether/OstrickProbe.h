#pragma once
// Entry of the shared library that holds the Ostrick protocol and its fake.
#include <string>

#include "ProbeExport.h"

namespace OstrickProbe {

// Starts the fake, logs in through the stub and returns the reply in its JSON
// form, or the failure.
PROTOCOL_PROBE_API std::string LoginThroughFake();

} // namespace OstrickProbe
