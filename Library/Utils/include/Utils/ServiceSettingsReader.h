#pragma once

#include "Utils/UtilsExport.h"

#include <QString>

// Reads where a module's service and web sites live from one settings group:
// trimmed texts, each with the module's own default when the setting is
// empty. The keys and the defaults stay with the module.
class UTILS_EXPORT ServiceSettingsReader {
public:
    explicit ServiceSettingsReader(QString group);

    // The trimmed text of `key`, or `fallback` when empty.
    QString Text(const char* key, const QString& fallback = QString()) const;
    // True when the setting says "true", in any case.
    bool Flag(const char* key) const;
    // The port of `key` (1 to 65535), else `fallback`.
    int Port(const char* key, int fallback) const;
    // A site base: with `scheme` put in front when the text names none, and
    // without a trailing "/".
    QString Site(const char* key, const QString& fallback, const QString& scheme) const;

    static QString WithScheme(const QString& address, const QString& scheme);
    static QString WithoutTrailingSlash(QString address);

private:
    QString group_;
};
