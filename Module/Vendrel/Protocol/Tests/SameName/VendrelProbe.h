#pragma once
// Entry of the shared library that wraps the Vendrel protocol.
#include <string>

#include "ProbeExport.h"

namespace VendrelProbe {

// Writes and reads back the Vendrel pb.BasicResp and describes it through its
// descriptor: "<full name>|<field names>|<msg>|<internal_server_error>".
SAME_NAME_PROBE_API std::string RoundTrip(const std::string& msg);

// The fields of the generated pool's pb.BasicResp, by name.
SAME_NAME_PROBE_API std::string PoolFieldsOfBasicResp();

} // namespace VendrelProbe
