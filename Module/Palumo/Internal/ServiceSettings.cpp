#include "ServiceSettings.h"

#include <Utils/Settings.h>

namespace ServiceSettings {

namespace {

// The maker's hosts are deployment settings; these defaults only name them.
const char kDefaultServiceHost[] = "bs.palumo.example.com";
const int kDefaultServicePort = 10010;
const char kDefaultWebSite[] = "https://www.palumo.example.com";
const char kDefaultCustomerService[] = "https://chat.palumo.example.com/";

QString Value(const char* key)
{
    return Settings::Instance()->Get(kGroup, key).trimmed();
}

QString WithoutTrailingSlash(QString url)
{
    while (url.endsWith('/'))
        url.chop(1);
    return url;
}

QString WithScheme(const QString& host)
{
    return host.contains("://") ? host : "https://" + host;
}

} // namespace

QString ServiceHost()
{
    const QString host = Value(kServiceHost);
    return host.isEmpty() ? QString::fromUtf8(kDefaultServiceHost) : host;
}

int ServicePort()
{
    bool ok = false;
    const int port = Value(kServicePort).toInt(&ok);
    return ok && port > 0 && port < 65536 ? port : kDefaultServicePort;
}

bool UseTls()
{
    return Value(kServiceTls).compare("true", Qt::CaseInsensitive) == 0;
}

QString WebApiBase()
{
    const QString base = Value(kWebApiBase);
    if (!base.isEmpty())
        return WithoutTrailingSlash(WithScheme(base));
    return "https://" + ServiceHost() + ":443";
}

QString WebSite()
{
    const QString site = Value(kWebSite);
    return WithoutTrailingSlash(WithScheme(site.isEmpty() ? QString::fromUtf8(kDefaultWebSite) : site));
}

QString CustomerServiceUrl()
{
    const QString url = Value(kCustomerServiceUrl);
    return url.isEmpty() ? QString::fromUtf8(kDefaultCustomerService) : WithScheme(url);
}

QString RdpClient()
{
    return Value(kRdpClient);
}

} // namespace ServiceSettings
