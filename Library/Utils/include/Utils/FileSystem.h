#pragma once

#include "Utils/UtilsExport.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <json/value.h>

#include <expected>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// File helpers. Every function returns an error text instead of throwing.
// Writes are atomic (a temporary file renamed into place). Walks, copies and
// removals never follow a symbolic link out of the folder they were given.
namespace FileSystem {

// The parts joined with single "/" separators, also when a part begins or
// ends with one; a leading "/" of the first part is kept; empty parts skipped.
UTILS_EXPORT QString Join(const QStringList& parts);
UTILS_EXPORT std::string Join(const std::vector<std::string>& parts);
// Braced lists of QStrings or literals ({dir, "a.json"}, {"a", "b"}) pick
// this one; a braced list with a std::string in it takes the std::string form.
UTILS_EXPORT QString Join(std::initializer_list<QString> parts);

// The whole file; ":/" paths read Qt resources.
UTILS_EXPORT std::expected<QByteArray, QString> ReadFile(const QString& path);
// Whether the file holds exactly `bytes` (false when absent or unreadable):
// a writer then leaves it as it is, without a synced rewrite.
UTILS_EXPORT bool Holds(const QString& path, const QByteArray& bytes);

// JSON (UTF-8) as Qt variants: objects are QVariantMap, arrays QVariantList.
UTILS_EXPORT std::expected<QVariant, QString> ReadJsonFile(const QString& path);
UTILS_EXPORT std::expected<void, QString> WriteJsonFile(const QString& path, const QVariant& value);

// JSON (UTF-8) as JsonCpp values.
UTILS_EXPORT std::expected<Json::Value, QString> ReadJsonFileWithJsonCPP(const QString& path);
UTILS_EXPORT std::expected<void, QString> WriteJsonFileWithJsonCPP(const QString& path,
                                                                    const Json::Value& value);

using Visitor = std::function<std::expected<void, QString>(const QFileInfo&)>;
// Calls `visitor` for every file below `dir`, recursively, never for a
// folder; the visitor's first error ends the walk and is returned. Linked
// folders are not entered; linked files are visited only when they point
// inside `dir`.
UTILS_EXPORT std::expected<void, QString> TraverseDir(const QString& dir, const Visitor& visitor);

// Copies one file; missing target folders are created, an existing target
// is replaced.
UTILS_EXPORT std::expected<void, QString> CopyFile(const QString& from, const QString& to);
// Copies the tree of `from` into `to` (created when missing), replacing
// existing files. Symbolic links are not copied.
UTILS_EXPORT std::expected<void, QString> CopyDir(const QString& from, const QString& to);
// Deletes the folder with its content; links inside are removed, never
// followed. A folder that does not exist is no error.
UTILS_EXPORT std::expected<void, QString> RemoveDir(const QString& path);

} // namespace FileSystem
