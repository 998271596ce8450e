#pragma once

#include "Utils/Sync/Context.h"
#include "Zip/Reporter.h"

#include <QString>

#include <cstdint>
#include <expected>

namespace Zip::Detail {

// Loads libarchive at the first call; the reason when it cannot be loaded.
// Every archive call of Utils asks it first.
std::expected<void, QString> ArchiveLibrary();

// Unpacks one zip or 7z archive into `folder`; `base` is the byte position
// the reporter has reached before this archive. Error texts name the entry.
std::expected<void, QString> Extract(const Sync::Context::Type& context, const QString& archive, const QString& folder,
                                     Reporter& reporter, std::int64_t base);

// Packs `path` (a file or a folder) into a new 7z archive.
std::expected<void, QString> Pack(const Sync::Context::Type& context, const QString& path, const QString& archive,
                                  const Reporter::Progress& progress);

} // namespace Zip::Detail
