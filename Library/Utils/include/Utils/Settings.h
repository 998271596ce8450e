#pragma once

#include "Utils/UtilsExport.h"

#include <QString>

#include <mutex>

// Text values by group and key, kept across runs in one JSON file under
// Platform::Paths::SettingsDir(). Safe from several threads; several
// processes share the file: every change locks it, re-reads it and replaces
// it atomically, so no process loses another's values.
class UTILS_EXPORT Settings {
public:
    static Settings* Instance();

    // A store over another file (several stores over one file behave as
    // several processes would).
    explicit Settings(const QString& filePath);

    // The stored text; empty when never written.
    QString Get(const QString& group, const QString& key) const;
    // Stores the text; false (with a log line) when the file cannot be written.
    bool Set(const QString& group, const QString& key, const QString& value);

    // The folder chosen last in a picker; the home folder before any choice.
    QString GetLastUsedPath() const;
    void SetLastUsedPath(const QString& path);

    QString FilePath() const { return filePath_; }

private:
    QString filePath_;
    QString lockPath_;
    mutable std::mutex mutex_;
};
