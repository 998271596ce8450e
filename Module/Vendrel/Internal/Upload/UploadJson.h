#pragma once
// Checked reads of the task folder's JSON files. The files come from DCC
// scripts and from the service, so any part may have the wrong shape; these
// helpers turn a wrong shape into an error text naming the file instead of
// letting JsonCpp's accessors throw.
#include <QString>
#include <QVariant>

#include <json/value.h>

#include <cstdint>
#include <expected>

namespace UploadJson {

// The text of a file whose content has the wrong shape.
QString ShapeError(const QString& file, const QString& what);

// `file` read with JsonCpp; its top level must be an object.
std::expected<Json::Value, QString> ReadObject(const QString& file);

// The member `key` of `object` (an object) as an array; an absent or null
// member reads as an empty array.
std::expected<Json::Value, QString> Array(const Json::Value& object, const std::string& key, const QString& file);
// Element `index` of `array` (an array) as an object; an absent or null
// element reads as an empty object.
std::expected<Json::Value, QString> ObjectAt(const Json::Value& array, Json::ArrayIndex index, const QString& file,
                                             const QString& where);
// The member `key` of `object` (an object) as text; absent or null: empty.
std::expected<QString, QString> Text(const Json::Value& object, const char* key, const QString& file);
// The member `key` of `object` (an object) as a 64-bit integer; absent or
// null: 0.
std::expected<std::int64_t, QString> Int64(const Json::Value& object, const char* key, const QString& file);

// A Qt variant (maps, lists, texts, numbers, booleans) as a JsonCpp value.
Json::Value FromVariant(const QVariant& value);

} // namespace UploadJson
