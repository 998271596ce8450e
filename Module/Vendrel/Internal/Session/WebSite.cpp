#include "Session/WebSite.h"

#include <QUrl>

#include "Session/ServiceSettings.h"

namespace WebSite {

namespace {

// Deployment settings; these defaults only name them.
const char kDefaultWebHost[] = "www.vendrel.example.com";
const char kDefaultSpeedTestPage[] = "https://speedtest.example.com/";

using ServiceSettings::Value;

} // namespace

QString Root()
{
    // Only the host is configurable: a scheme or path given with it is
    // dropped, so the site is never reached over plain http.
    QString host = Value(kWebHost, kDefaultWebHost);
    const int scheme = host.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        host = host.mid(scheme + 3);
    host = host.section('/', 0, 0);
    return QStringLiteral("https://") + host;
}

QString Url(const QString& pathAndQuery)
{
    return Root() + pathAndQuery;
}

QString SpeedTestPage()
{
    const QUrl page(Value(kSpeedTestPage, kDefaultSpeedTestPage));
    return page.isValid() && (page.scheme() == "https" || page.scheme() == "http")
               ? page.toString()
               : QString::fromUtf8(kDefaultSpeedTestPage);
}

} // namespace WebSite
