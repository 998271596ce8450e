#pragma once

#include "Utils/UtilsExport.h"

#include <QString>

#include <expected>
#include <string>

namespace Logs {

// Sends glog's files to LogDir(), once per process: one file per severity,
// written out at least once a second (on the application's thread) and on a
// crash signal. Harmless when glog is already initialised (the files are then
// added to the running logger).
UTILS_EXPORT void Init();

// The folder of the log files: <data root>/logs.
UTILS_EXPORT QString LogDir();

// Uploads the log files of LogDir() to the configured object-storage prefix.
// Blocking. Error texts are UTF-8.
UTILS_EXPORT std::expected<void, std::string> Upload();

} // namespace Logs
