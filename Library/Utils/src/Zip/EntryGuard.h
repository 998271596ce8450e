#pragma once

#include <QString>

#include <expected>

// Checks that keep archive entries inside the folder they are unpacked into.
namespace Zip::Detail {

// The entry name with "\" read as "/" and "." parts dropped; an error text
// when it is absolute, has a drive letter or a ".." part, or is empty.
std::expected<QString, QString> SafeEntryName(const QString& name);

// Whether a symbolic link at `linkPath` (relative to `root`, already safe)
// pointing at `target` stays inside `root`, resolving links already on disk.
bool LinkStaysInside(const QString& root, const QString& linkPath, const QString& target);

} // namespace Zip::Detail
