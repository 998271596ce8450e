#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <expected>
#include <optional>

namespace Platform {

// A file-backed stand-in for the registry, used like a native QSettings.
//
// One JSON file per hive under Paths::RegistryRoot() ("<HIVE>.json"): an
// object mapping key paths (backslash-separated, relative to the hive, "" for
// the hive root) to objects of value name -> text. Key paths and value names
// compare without regard to case and keep the spelling they were first written
// with. Paths are literal (no WOW6432Node redirection).
//
// Every write locks "<HIVE>.json.lock", re-reads the file, changes it and
// renames a synced temporary file over it, so concurrent writers in several
// processes lose nothing. Reads take no lock and see the file as it is now.
//
// Names given to value/setValue/contains/remove may hold subkeys ("a/b" or
// "a\\b" is value "b" of subkey "a"); the value name "" is the key's default.
class RegistryStore {
public:
    // keyPath: "HKEY_CURRENT_USER\\Software\\Vendrel", "HKCU/Software", ...
    // Hive abbreviations HKCU, HKLM, HKCR, HKU and HKCC are accepted.
    explicit RegistryStore(const QString& keyPath);

    // False when the path names no known hive; every write then fails.
    bool isValid() const { return !hive_.isEmpty(); }
    // Canonical hive name ("HKEY_CURRENT_USER"), empty when invalid.
    QString hive() const { return hive_; }
    // The hive's file.
    QString fileName() const;

    QVariant value(const QString& name, const QVariant& defaultValue = QVariant()) const;
    std::expected<void, QString> setValue(const QString& name, const QVariant& value);
    // Several values in one write of the hive: all are stored or, when one
    // cannot be, none.
    std::expected<void, QString> setValues(const QList<QPair<QString, QVariant>>& values);
    bool contains(const QString& name) const;
    // Removes the value `name` and the subkey `name` with everything below it;
    // with "" removes the current key and all its subkeys.
    std::expected<void, QString> remove(const QString& name);

    // Value names of the current key.
    QStringList childKeys() const;
    // Direct subkeys of the current key.
    QStringList childGroups() const;

    void beginGroup(const QString& prefix);
    void endGroup();
    // The groups entered, joined with "/".
    QString group() const;

    // The current key has an entry or an entry below it.
    bool exists() const;

    // The failure of the most recent read (a corrupt hive file); empty when
    // it succeeded. Reads that fail return defaults.
    QString lastError() const { return lastError_; }

private:
    QStringList CurrentKey() const;
    // The hive as it is now; none (with lastError_ set) for an invalid path
    // or a corrupt file.
    std::optional<QJsonObject> ReadHive() const;

    QString hive_;
    QStringList base_;
    QList<QStringList> groups_;
    mutable QString lastError_;
};

} // namespace Platform
