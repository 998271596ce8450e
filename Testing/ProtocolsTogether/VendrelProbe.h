#pragma once
// Entry of the shared library that holds the Vendrel protocol and its fake.
#include <string>

#include "ProbeExport.h"

namespace VendrelFakeProbe {

// Starts the fake, logs in through the stub and returns
// "<full name of the reply's basic>|<its ok flag>", or the failure.
PROTOCOL_PROBE_API std::string LoginThroughFake();

// Whether the process-wide generated pool knows a file of that name.
PROTOCOL_PROBE_API bool GeneratedPoolHasFile(const std::string& name);

} // namespace VendrelFakeProbe
