#pragma once

#include "Utils/UtilsExport.h"
#include "Utils/Sync/Context.h"
#include "Utils/Sync/Speed.h"

#include <expected>
#include <functional>
#include <list>
#include <string>
#include <tuple>

// Archives. Paths and error texts are UTF-8.
namespace Zip {

using Progress = std::function<void(const Sync::Speed::Type&)>;

// Packs a file or a folder (with the folder's name as top entry) into a 7z
// archive. The archive appears only when complete. A cancelled context stops
// the packing and leaves no archive.
UTILS_EXPORT std::expected<void, std::string> Compress(const Sync::Context::Type& context, const std::string& path,
                                                       const std::string& archive, const Progress& progress);

// Unpacks a zip or 7z archive into `folder` (created when missing),
// replacing existing files. Entries with absolute paths, drive letters, ".."
// or links leaving the folder are refused: the call fails naming the entry.
// All or nothing: a refused or damaged entry, a limit of Utils/Limits.h or a
// cancel leaves the folder as it was.
UTILS_EXPORT std::expected<void, std::string> Uncompress(const Sync::Context::Type& context, const std::string& archive,
                                                         const std::string& folder, const Progress& progress);
// Each (archive, folder) pair in order; the first failure ends the call.
UTILS_EXPORT std::expected<void, std::string> Uncompress(const Sync::Context::Type& context,
                                                         const std::list<std::tuple<std::string, std::string>>& list,
                                                         const Progress& progress);

} // namespace Zip
