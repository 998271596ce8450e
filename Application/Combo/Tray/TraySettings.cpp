/*
 * Reads the tray host's settings at each call and normalises the stored text.
 */
#include "TraySettings.h"

#include <Utils/Settings.h>

namespace TrayDock::TraySettings {

QString HotUpdateHost()
{
    QString host = Settings::Instance()->Get(kGroup, kHotUpdateHostKey).trimmed();
    if (host.isEmpty())
        host = QString::fromLatin1(kHotUpdateHostDefault);
    // "host//" becomes "host"; a value of slashes alone ends up empty.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

bool DevToolsEnabled()
{
    // " TRUE " counts as on, "yes" as off.
    const QString value = Settings::Instance()->Get(kGroup, kDevToolsKey).trimmed().toLower();
    return value == QLatin1String("1") || value == QLatin1String("true");
}

} // namespace TrayDock::TraySettings
