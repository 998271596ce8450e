/*
 * Keeps settings as a JSON object of group objects. Set and Merge change it in memory only; Write
 * wraps it under "groups" and swaps the file in at commit, so a reader never meets a half-written
 * one.
 */
#include "Core/SettingsFile.h"

#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>

namespace Sandbox {

void SettingsFile::Set(const QString& group, const QString& key, const QString& value)
{
    // toObject returns a copy, empty for a new group, so the changed group must be put back below.
    QJsonObject values = groups.value(group).toObject();
    values.insert(key, value);
    groups.insert(group, values);
}

QString SettingsFile::Get(const QString& group, const QString& key) const
{
    return groups.value(group).toObject().value(key).toString();
}

void SettingsFile::Merge(const QJsonObject& more)
{
    for (auto group = more.begin(); group != more.end(); ++group) {
        const QJsonObject values = group.value().toObject();
        // toString turns a value that is not text, such as the number 5, into an empty string.
        for (auto value = values.begin(); value != values.end(); ++value)
            Set(group.key(), value.key(), value.value().toString());
    }
}

std::expected<void, QString> SettingsFile::Write(const QString& folder) const
{
    if (!QDir().mkpath(folder))
        return std::unexpected(QString("cannot create the settings folder %1").arg(folder));
    QSaveFile file(folder + "/settings.json");
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(QString("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    file.write(QJsonDocument(QJsonObject{{"groups", groups}}).toJson());
    if (!file.commit())
        return std::unexpected(QString("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    return {};
}

} // namespace Sandbox
