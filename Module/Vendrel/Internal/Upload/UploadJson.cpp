/*
 * Each checked read takes a JsonCpp value that is already loaded and gives back either the wanted
 * part or an error text naming the file. A caller starts with ReadObject, then walks down with
 * Array and ObjectAt and ends at Text or Int64, passing the same file name along for the message.
 * All of these steps share one rule: an absent or null part gives an empty default, while a part
 * of another type is an error. FromVariant goes the other way, from Qt to JsonCpp, and has no
 * error path.
 */
#include "Upload/UploadJson.h"

#include <QVariantList>
#include <QVariantMap>

#include <Utils/FileSystem.h>

namespace UploadJson {

namespace {

// Puts the member name in double quotes for the error texts, so the key scenes appears as "scenes"
// and stands apart from the words around it.
QString Quoted(const std::string& key)
{
    return "\"" + QString::fromStdString(key) + "\"";
}

} // namespace

// Both values go into one arg call, which fills the two places in a single pass. With chained
// calls, a path that itself holds %2 would have that part replaced by the second text.
QString ShapeError(const QString& file, const QString& what)
{
    return QStringLiteral("文件内容格式错误 %1: %2").arg(file, what);
}

// There are two kinds of failure: the reader's own error is handed on unchanged, and a file that
// was read but holds an array or a bare value at the top gets a ShapeError. After success the
// caller may look up members by name, which JsonCpp allows only on an object or null.
std::expected<Json::Value, QString> ReadObject(const QString& file)
{
    auto json = FileSystem::ReadJsonFileWithJsonCPP(file);
    if (!json)
        return std::unexpected(json.error());
    if (!json->isObject())
        return std::unexpected(ShapeError(file, QStringLiteral("不是JSON对象")));
    // The dereferenced result is an lvalue, so without the move the return would copy the whole
    // JSON tree.
    return std::move(*json);
}

// The result is a copy of the member, so it stays valid after the object is changed or gone, at
// the cost of copying the whole subtree.
std::expected<Json::Value, QString> Array(const Json::Value& object, const std::string& key, const QString& file)
{
    // Lookup on a const value gives a shared null for an absent key and does not insert it. One
    // isNull test therefore covers both a missing member and an explicit null.
    const Json::Value& member = object[key];
    if (member.isNull())
        return Json::Value(Json::arrayValue);
    if (!member.isArray())
        return std::unexpected(ShapeError(file, Quoted(key) + QStringLiteral(" 不是数组")));
    return member;
}

// The index counts from 0, and one past the end is treated like a null element, not as an error.
// The where text names the array in the message, since the element has no key of its own.
std::expected<Json::Value, QString> ObjectAt(const Json::Value& array, Json::ArrayIndex index, const QString& file,
                                             const QString& where)
{
    // The size test comes first, so the element is looked up only when the index is in range.
    if (index >= array.size() || array[index].isNull())
        return Json::Value(Json::objectValue);
    // People count from 1, so the message adds one: a wrong element at index 0 is reported as item
    // 1.
    if (!array[index].isObject())
        return std::unexpected(ShapeError(file, QStringLiteral("%1 的第%2项不是对象").arg(where).arg(index + 1)));
    return array[index];
}

// The value and the error are both QString, so an error has to be wrapped in std::unexpected;
// returned bare, it would count as a successful text. A caller has to test the result before using
// it.
std::expected<QString, QString> Text(const Json::Value& object, const char* key, const QString& file)
{
    const Json::Value& member = object[key];
    if (member.isNull())
        return QString();
    // A number or boolean is refused here, although asString would turn it into text without
    // complaint.
    if (!member.isString())
        return std::unexpected(ShapeError(file, Quoted(key) + QStringLiteral(" 不是文本")));
    // Both sides use UTF-8: JsonCpp keeps the bytes of the text and fromStdString decodes them as
    // such.
    return QString::fromStdString(member.asString());
}

// The default of 0 looks the same as a stored 0, so a caller can't tell from the result whether
// the member was there.
std::expected<std::int64_t, QString> Int64(const Json::Value& object, const char* key, const QString& file)
{
    const Json::Value& member = object[key];
    if (member.isNull())
        return 0;
    // JsonCpp's test looks at the value, not at how it was written: 3 and 3.0 both pass, while
    // 3.5, the text "3" and a number beyond the signed 64-bit range give the error. This keeps the
    // asInt64 call below from throwing.
    if (!member.isInt64())
        return std::unexpected(ShapeError(file, Quoted(key) + QStringLiteral(" 不是整数")));
    return static_cast<std::int64_t>(member.asInt64());
}

// Works by recursion: maps and lists convert their items through this same function, so nesting of
// any depth keeps its shape. Types without a case of their own end in the default branch as text.
Json::Value FromVariant(const QVariant& value)
{
    // The cast to int lets the variant's type be compared with the QMetaType constants, which
    // belong to a different enum.
    switch (static_cast<int>(value.type())) {
    case QMetaType::QVariantMap: {
        // Starting from an explicit object value makes an empty map come out as {} and not as
        // null; the list case does the same for [].
        Json::Value object(Json::objectValue);
        // The local copy gives both iterators the same container. Two separate toMap calls would
        // return two maps whose iterators can't be compared.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = FromVariant(it.value());
        return object;
    }
    case QMetaType::QVariantList: {
        Json::Value array(Json::arrayValue);
        for (const QVariant& item : value.toList())
            array.append(FromVariant(item));
        return array;
    }
    case QMetaType::Bool:
        return value.toBool();
    // The narrower types share the 64-bit path, so a UInt of 4000000000 stays positive where a
    // 32-bit signed value could not hold it.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Json::Value(static_cast<Json::Int64>(value.toLongLong()));
    case QMetaType::Double:
        return value.toDouble();
    // Texts are handled here too, as UTF-8. An invalid or null variant has to be caught first, as
    // toString would turn it into an empty text and the difference between null and "" would be
    // lost.
    default:
        if (!value.isValid() || value.isNull())
            return Json::Value();
        return value.toString().toStdString();
    }
}

} // namespace UploadJson
