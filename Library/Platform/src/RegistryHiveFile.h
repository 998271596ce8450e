#pragma once

#include <QJsonObject>
#include <QString>

#include <expected>
#include <functional>

// Reading and atomically rewriting one hive file of the registry store.
namespace Platform::RegistryHiveFile {

// The hive's content; an empty object when the file does not exist yet, an
// error when it cannot be read or is not a JSON object.
std::expected<QJsonObject, QString> Read(const QString& file);

// Locks "<file>.lock", re-reads the file, lets `change` edit the content and,
// when it reports a change, writes "<file>.tmp-<pid>", syncs it and renames it
// over the file. A corrupt file is never overwritten.
std::expected<void, QString> Update(const QString& file, const std::function<bool(QJsonObject&)>& change);

} // namespace Platform::RegistryHiveFile
