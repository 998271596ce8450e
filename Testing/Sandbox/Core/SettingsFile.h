#pragma once
// The shared settings file a client reads ("settings.json" in
// DOCK_SETTINGS_DIR): every value a string under its group and key.
#include <QJsonObject>
#include <QString>

#include <expected>

namespace Sandbox {

class SettingsFile {
public:
    void Set(const QString& group, const QString& key, const QString& value);
    QString Get(const QString& group, const QString& key) const;
    QJsonObject Groups() const { return groups; }
    // Adds every value of `more` (group -> key -> text), replacing equal keys.
    void Merge(const QJsonObject& more);
    // Writes "<folder>/settings.json", replacing what was there.
    std::expected<void, QString> Write(const QString& folder) const;

private:
    QJsonObject groups;
};

} // namespace Sandbox
