/*
 * Reads one group's settings as text, flags, ports and service addresses, asking the settings
 * store at every call, so a changed value shows at the next read.
 */
#include "Utils/ServiceSettingsReader.h"

#include "Utils/Settings.h"

ServiceSettingsReader::ServiceSettingsReader(QString group)
    : group_(std::move(group))
{
}

QString ServiceSettingsReader::Text(const char* key, const QString& fallback) const
{
    // A value of spaces alone counts as unset.
    const QString text = Settings::Instance()->Get(group_, key).trimmed();
    return text.isEmpty() ? fallback : text;
}

bool ServiceSettingsReader::Flag(const char* key) const
{
    return Text(key).compare("true", Qt::CaseInsensitive) == 0;
}

int ServiceSettingsReader::Port(const char* key, int fallback) const
{
    bool ok = false;
    const int port = Text(key).toInt(&ok);
    // Text that is no number, 0 and 65536 all give the fallback.
    return ok && port > 0 && port < 65536 ? port : fallback;
}

QString ServiceSettingsReader::Site(const char* key, const QString& fallback, const QString& scheme) const
{
    // The fallback is normalised too, so it may lack a scheme.
    return WithoutTrailingSlash(WithScheme(Text(key, fallback), scheme));
}

QString ServiceSettingsReader::WithScheme(const QString& address, const QString& scheme)
{
    return address.contains("://") ? address : scheme + address;
}

QString ServiceSettingsReader::WithoutTrailingSlash(QString address)
{
    while (address.endsWith('/'))
        address.chop(1);
    return address;
}
