#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Case-insensitive lookups in a hive's content, keeping stored spellings.
namespace Platform::RegistryKeys {

// Splits a path on "/" and "\", dropping empty parts.
QStringList Split(const QString& path);
QString Join(const QStringList& parts);

// True when `entry` is `key` or lies below it ("" is above everything).
bool IsAtOrBelow(const QString& entry, const QString& key);

// The stored spelling of `key`, if it has an entry.
std::optional<QString> FindEntry(const QJsonObject& hive, const QString& key);
// The stored spelling of a value name, if present.
std::optional<QString> FindName(const QJsonObject& values, const QString& name);

// The spelling a new entry for `parts` gets: every leading part that already
// exists (as an entry or as part of one) keeps its first-written spelling.
QString Spell(const QJsonObject& hive, const QStringList& parts);

} // namespace Platform::RegistryKeys
