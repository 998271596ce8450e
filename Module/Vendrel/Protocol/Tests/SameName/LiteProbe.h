#pragma once
// Entry of the shared library that holds the lite pb.BasicResp.
#include <string>

#include "ProbeExport.h"

namespace LiteProbe {

// Writes and reads back a lite pb.BasicResp; returns "<type name>|<msg>|<code>".
SAME_NAME_PROBE_API std::string RoundTrip(const std::string& msg, int code);

} // namespace LiteProbe
