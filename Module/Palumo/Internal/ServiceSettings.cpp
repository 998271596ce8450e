#include "ServiceSettings.h"

#include <Utils/ServiceSettingsReader.h>

namespace ServiceSettings {

namespace {

// The maker's hosts are deployment settings; these defaults only name them.
const char kDefaultServiceHost[] = "bs.palumo.example.com";
const int kDefaultServicePort = 10010;
const char kDefaultWebSite[] = "https://www.palumo.example.com";
const char kDefaultCustomerService[] = "https://chat.palumo.example.com/";

ServiceSettingsReader Reader()
{
    return ServiceSettingsReader(kGroup);
}

} // namespace

QString ServiceHost()
{
    return Reader().Text(kServiceHost, QString::fromUtf8(kDefaultServiceHost));
}

int ServicePort()
{
    return Reader().Port(kServicePort, kDefaultServicePort);
}

bool UseTls()
{
    return Reader().Flag(kServiceTls);
}

QString WebApiBase()
{
    const QString base = Reader().Text(kWebApiBase);
    if (!base.isEmpty())
        return ServiceSettingsReader::WithoutTrailingSlash(ServiceSettingsReader::WithScheme(base, "https://"));
    return "https://" + ServiceHost() + ":443";
}

QString WebSite()
{
    return Reader().Site(kWebSite, QString::fromUtf8(kDefaultWebSite), "https://");
}

QString CustomerServiceUrl()
{
    const QString url = Reader().Text(kCustomerServiceUrl);
    return url.isEmpty() ? QString::fromUtf8(kDefaultCustomerService)
                         : ServiceSettingsReader::WithScheme(url, "https://");
}

QString RdpClient()
{
    return Reader().Text(kRdpClient);
}

} // namespace ServiceSettings
