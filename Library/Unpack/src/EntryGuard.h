#pragma once

#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

// Checks that keep archive entries inside the folder they are unpacked into.
namespace Unpack::Detail {

// The text of the link at `relative` (below the root), or nothing when it is
// not a link.
using LinkReader = std::function<std::optional<QString>(const QString& relative)>;

// The entry name with "\" read as "/" and "." parts dropped; an error text
// when it is absolute, has a drive letter or a ".." part, or is empty.
std::expected<QString, QString> SafeEntryName(const QString& name);

// Whether a symbolic link at `linkPath` (relative to `root`, already safe)
// pointing at `target` stays inside `root`, resolving the links `links` knows.
bool LinkStaysInside(const QString& linkPath, const QString& target, const LinkReader& links);

// Whether the folder `relative` (already safe) resolves inside the root
// through the links `links` knows.
bool FolderStaysInside(const QString& relative, const LinkReader& links);

// The text of the symbolic link at `path` on disk, or nothing when no link
// is there.
std::optional<QString> DiskLink(const QString& path);

// Why an archive over the limits is refused.
QString EntriesOverLimit(std::int64_t maxEntries);
QString BytesOverLimit(std::int64_t maxBytes, const QString& name);

} // namespace Unpack::Detail
