#include "Platform/RegistryStore.h"

#include "Platform/Paths.h"
#include "RegistryHiveFile.h"
#include "RegistryKeys.h"

#include <QJsonValue>

#include <algorithm>

namespace Platform {
namespace {

namespace Keys = RegistryKeys;

QString CanonicalHive(const QString& name)
{
    static const QList<QPair<QString, QString>> hives = {
        {"HKEY_CURRENT_USER", "HKCU"}, {"HKEY_LOCAL_MACHINE", "HKLM"},  {"HKEY_CLASSES_ROOT", "HKCR"},
        {"HKEY_USERS", "HKU"},         {"HKEY_CURRENT_CONFIG", "HKCC"},
    };
    for (const auto& [full, abbreviation] : hives) {
        if (name.compare(full, Qt::CaseInsensitive) == 0 || name.compare(abbreviation, Qt::CaseInsensitive) == 0)
            return full;
    }
    return QString();
}

// A value addressed by a name that may carry subkeys.
struct Target {
    QStringList keyParts;
    QString name;
};

Target Resolve(QStringList keyParts, const QString& name)
{
    QStringList nameParts = Keys::Split(name);
    if (nameParts.isEmpty())
        return {keyParts, QString()};
    const QString valueName = nameParts.takeLast();
    return {keyParts + nameParts, valueName};
}

void SortCaseInsensitive(QStringList& list)
{
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
}

} // namespace

RegistryStore::RegistryStore(const QString& keyPath)
{
    QStringList parts = Keys::Split(keyPath);
    if (parts.isEmpty())
        return;
    hive_ = CanonicalHive(parts.takeFirst());
    base_ = parts;
}

QString RegistryStore::fileName() const
{
    if (!isValid())
        return QString();
    return Paths::RegistryRoot() + "/" + hive_ + ".json";
}

QStringList RegistryStore::CurrentKey() const
{
    QStringList key = base_;
    for (const QStringList& group : groups_)
        key += group;
    return key;
}

std::optional<QJsonObject> RegistryStore::ReadHive() const
{
    lastError_.clear();
    if (!isValid())
        return std::nullopt;
    auto hive = RegistryHiveFile::Read(fileName());
    if (!hive) {
        lastError_ = hive.error();
        return std::nullopt;
    }
    return std::move(*hive);
}

QVariant RegistryStore::value(const QString& name, const QVariant& defaultValue) const
{
    const auto hive = ReadHive();
    if (!hive)
        return defaultValue;
    const Target target = Resolve(CurrentKey(), name);
    const auto entry = Keys::FindEntry(*hive, Keys::Join(target.keyParts));
    if (!entry)
        return defaultValue;
    const QJsonObject values = hive->value(*entry).toObject();
    const auto stored = Keys::FindName(values, target.name);
    if (!stored)
        return defaultValue;
    return values.value(*stored).toString();
}

bool RegistryStore::contains(const QString& name) const
{
    const QVariant missing;
    return value(name, missing).isValid();
}

std::expected<void, QString> RegistryStore::setValue(const QString& name, const QVariant& value)
{
    return setValues({{name, value}});
}

std::expected<void, QString> RegistryStore::setValues(const QList<QPair<QString, QVariant>>& values)
{
    if (!isValid())
        return std::unexpected(QString("无效的注册表路径: 未知的根键"));
    // A list would turn into an empty text: refuse it rather than lose it.
    for (const auto& [name, value] : values) {
        if (value.isValid() && (!value.canConvert<QString>() || value.userType() == QMetaType::QStringList))
            return std::unexpected(QString("注册表值 %1 无法保存为文本 (类型 %2)").arg(name, value.typeName()));
    }
    const QStringList current = CurrentKey();
    return RegistryHiveFile::Update(fileName(), [&](QJsonObject& hive) {
        bool changed = false;
        for (const auto& [name, value] : values) {
            const QString text = value.toString();
            const Target target = Resolve(current, name);
            const QString key =
                Keys::FindEntry(hive, Keys::Join(target.keyParts)).value_or(Keys::Spell(hive, target.keyParts));
            QJsonObject entry = hive.value(key).toObject();
            const QString valueName = Keys::FindName(entry, target.name).value_or(target.name);
            if (hive.contains(key) && entry.value(valueName) == QJsonValue(text))
                continue;
            entry.insert(valueName, text);
            hive.insert(key, entry);
            changed = true;
        }
        return changed;
    });
}

std::expected<void, QString> RegistryStore::remove(const QString& name)
{
    if (!isValid())
        return std::unexpected(QString("无效的注册表路径: 未知的根键"));
    const QStringList current = CurrentKey();
    const QStringList nameParts = Keys::Split(name);
    const Target target = Resolve(current, name);
    const QString subtree = Keys::Join(current + nameParts);
    return RegistryHiveFile::Update(fileName(), [&](QJsonObject& hive) {
        bool changed = false;
        if (!nameParts.isEmpty()) {
            if (const auto key = Keys::FindEntry(hive, Keys::Join(target.keyParts))) {
                QJsonObject values = hive.value(*key).toObject();
                if (const auto stored = Keys::FindName(values, target.name)) {
                    values.remove(*stored);
                    hive.insert(*key, values);
                    changed = true;
                }
            }
        }
        for (auto it = hive.begin(); it != hive.end();) {
            if (Keys::IsAtOrBelow(it.key(), subtree)) {
                it = hive.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        return changed;
    });
}

QStringList RegistryStore::childKeys() const
{
    const auto hive = ReadHive();
    if (!hive)
        return {};
    const auto entry = Keys::FindEntry(*hive, Keys::Join(CurrentKey()));
    if (!entry)
        return {};
    QStringList names = hive->value(*entry).toObject().keys();
    SortCaseInsensitive(names);
    return names;
}

QStringList RegistryStore::childGroups() const
{
    const auto hive = ReadHive();
    if (!hive)
        return {};
    const QStringList current = CurrentKey();
    const QString key = Keys::Join(current);
    QStringList groups;
    for (auto it = hive->begin(); it != hive->end(); ++it) {
        if (!Keys::IsAtOrBelow(it.key(), key))
            continue;
        const QStringList parts = it.key().split('\\', Qt::SkipEmptyParts);
        if (parts.size() <= current.size())
            continue;
        const QString child = parts.at(current.size());
        if (!groups.contains(child, Qt::CaseInsensitive))
            groups << child;
    }
    SortCaseInsensitive(groups);
    return groups;
}

void RegistryStore::beginGroup(const QString& prefix)
{
    groups_.append(Keys::Split(prefix));
}

void RegistryStore::endGroup()
{
    if (!groups_.isEmpty())
        groups_.removeLast();
}

QString RegistryStore::group() const
{
    QStringList parts;
    for (const QStringList& group : groups_)
        parts += group;
    return parts.join('/');
}

bool RegistryStore::exists() const
{
    const auto hive = ReadHive();
    if (!hive)
        return false;
    const QString key = Keys::Join(CurrentKey());
    for (auto it = hive->begin(); it != hive->end(); ++it) {
        if (Keys::IsAtOrBelow(it.key(), key))
            return true;
    }
    return false;
}

} // namespace Platform
