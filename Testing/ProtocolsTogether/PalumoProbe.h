#pragma once
// Entry of the shared library that holds the Palumo protocol and its fake.
#include <string>

#include "ProbeExport.h"

namespace PalumoProbe {

// Starts the fake, signs in through the stub with a "token" entry and returns
// "<token seen by the fake>|<token of the reply>", or the failure.
PROTOCOL_PROBE_API std::string SignInThroughFake();

} // namespace PalumoProbe
