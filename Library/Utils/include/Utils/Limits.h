#pragma once

#include "Utils/UtilsExport.h"

#include <QtGlobal>

// Size limits on outside input, read from the settings (group "Limits") so a
// site can widen them; a missing or unusable value gives the default.
namespace Limits {

// "HttpBodyMaxBytes": a reply body read into memory (default 256 MiB).
UTILS_EXPORT qint64 HttpBodyBytes();
// "ArchiveMaxBytes": the unpacked bytes of one archive (default 64 GiB).
UTILS_EXPORT qint64 ArchiveBytes();
// "ArchiveMaxEntries": the entries of one archive (default 1000000).
UTILS_EXPORT qint64 ArchiveEntries();

} // namespace Limits
