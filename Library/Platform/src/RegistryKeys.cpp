#include "RegistryKeys.h"

#include <QRegularExpression>

namespace Platform::RegistryKeys {

QStringList Split(const QString& path)
{
    static const QRegularExpression separators("[\\\\/]");
    return path.split(separators, Qt::SkipEmptyParts);
}

QString Join(const QStringList& parts)
{
    return parts.join('\\');
}

bool IsAtOrBelow(const QString& entry, const QString& key)
{
    if (key.isEmpty())
        return true;
    if (entry.size() == key.size())
        return entry.compare(key, Qt::CaseInsensitive) == 0;
    return entry.size() > key.size() && entry.at(key.size()) == '\\' && entry.startsWith(key, Qt::CaseInsensitive);
}

std::optional<QString> FindEntry(const QJsonObject& hive, const QString& key)
{
    if (hive.contains(key))
        return key;
    for (auto it = hive.begin(); it != hive.end(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return std::nullopt;
}

std::optional<QString> FindName(const QJsonObject& values, const QString& name)
{
    return FindEntry(values, name);
}

QString Spell(const QJsonObject& hive, const QStringList& parts)
{
    QStringList spelled;
    for (const QString& part : parts) {
        QString chosen = part;
        const QString prefix = Join(spelled);
        for (auto it = hive.begin(); it != hive.end(); ++it) {
            const QStringList entryParts = it.key().split('\\');
            if (entryParts.size() <= spelled.size() || !IsAtOrBelow(it.key(), prefix))
                continue;
            if (entryParts.at(spelled.size()).compare(part, Qt::CaseInsensitive) == 0) {
                chosen = entryParts.at(spelled.size());
                break;
            }
        }
        spelled << chosen;
    }
    return Join(spelled);
}

} // namespace Platform::RegistryKeys
