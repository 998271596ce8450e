/*
 * Reads the page address afresh on each call; a blank setting gives the default, and surrounding
 * spaces are dropped.
 */
#include "HostPageSettings.h"

#include <Utils/Settings.h>

namespace HostPageSettings {

QUrl PageUrl()
{
    QString text = Settings::Instance()->Get(QString::fromLatin1(kGroup), QString::fromLatin1(kPageUrlKey)).trimmed();
    if (text.isEmpty())
        text = QString::fromLatin1(kPageUrlDefault);
    return QUrl::fromUserInput(text);
}

} // namespace HostPageSettings
