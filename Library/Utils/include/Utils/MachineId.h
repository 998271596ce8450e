#pragma once

#include "Utils/UtilsExport.h"

#include <QString>

namespace Utils {

// The MAC address of the first active, non-loopback interface, as
// "AA:BB:CC:DD:EE:FF"; empty when there is none.
UTILS_EXPORT QString GetMacAddr();

// An id of this machine, stable across runs, processes and users: a UUID
// derived from the system's machine id (never the id itself); when there is
// none, a UUID created once and kept in the settings store.
UTILS_EXPORT QString GetClientGuid();

} // namespace Utils
