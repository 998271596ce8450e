/*
 * Answers each question about hosts, sites and commands by reading the settings group at the time
 * of the call and falling back to a constant below. Plain texts go through value(), site bases
 * through siteBase(), and the two command lines have no fallback, so they may come back empty. No
 * result is kept in this code.
 */
#include "Common/session_settings.h"

#include <Utils/ServiceSettingsReader.h>
#include <Utils/Settings.h>

namespace sessionSettings {

namespace {

// The maker's hosts are deployment settings; these defaults only name them.
const char kDefaultServiceHost[] = "bs.ostrick.example.com";
const char kDefaultEndpointFileUrl1[] = "https://oss-a.ostrick.example.com/osk/addr.json";
const char kDefaultEndpointFileUrl2[] = "https://oss-b.ostrick.example.com/osk/addr.json";
const char kDefaultWebSite[] = "http://www.ostrick.example.com";
const char kDefaultVrToolSite[] = "http://vr.ostrick.example.com";
const char kDefaultModelToolSite[] = "http://model.ostrick.example.com";
const char kDefaultRoamToolSite[] = "http://roam.ostrick.example.com";
// Unlike the other sites, this one defaults to https, and scriptUpdateSite() passes the same
// scheme for a setting that names none.
const char kDefaultScriptUpdateSite[] = "https://www.ostrick.example.com";
const char kDefaultSpeedTestPage[] = "https://speedtest.example.com/";
const char kDefaultCustomerServiceUrl[] = "https://chat.ostrick.example.com/";
// Must equal the key with which the service deciphers the login fields.
const char kDefaultLoginFieldKey[] = "QpLm7TzW4nHd2Vks";

ServiceSettingsReader reader()
{
    return ServiceSettingsReader(kGroup);
}

QString value(const char* key, const char* fallback)
{
    return reader().Text(key, QString::fromUtf8(fallback));
}

// The scheme argument is meant for a configured address without one; the built-in fallbacks
// already carry theirs.
QString siteBase(const char* key, const char* fallback, const char* scheme = "http://")
{
    return reader().Site(key, QString::fromUtf8(fallback), scheme);
}

} // namespace

QString serviceHost()
{
    return value(kServiceHost, kDefaultServiceHost);
}

bool useTls()
{
    return reader().Flag(kServiceTls);
}

QString endpointFileUrl1()
{
    return value(kEndpointFileUrl1, kDefaultEndpointFileUrl1);
}

QString endpointFileUrl2()
{
    return value(kEndpointFileUrl2, kDefaultEndpointFileUrl2);
}

QString webSite()
{
    return siteBase(kWebSite, kDefaultWebSite);
}

QString vrToolSite()
{
    return siteBase(kVrToolSite, kDefaultVrToolSite);
}

QString modelToolSite()
{
    return siteBase(kModelToolSite, kDefaultModelToolSite);
}

QString roamToolSite()
{
    return siteBase(kRoamToolSite, kDefaultRoamToolSite);
}

QString scriptUpdateSite()
{
    return siteBase(kScriptUpdateSite, kDefaultScriptUpdateSite, "https://");
}

// Has no fallback: on an empty text sysutil::openDefaultAppsSettings() starts nothing.
QString defaultAppsCommand()
{
    return reader().Text(kDefaultAppsCommand);
}

QString customerServiceUrl()
{
    return value(kCustomerServiceUrl, kDefaultCustomerServiceUrl);
}

// Reads the settings store directly instead of through reader(). Only an empty setting selects the
// default, so a key made of blanks counts as a key, and a non-ASCII character yields more than one
// byte.
QByteArray loginFieldKey()
{
    // Not trimmed: a key is taken byte for byte.
    const QString key = Settings::Instance()->Get(kGroup, kLoginFieldKey);
    return (key.isEmpty() ? QString::fromUtf8(kDefaultLoginFieldKey) : key).toUtf8();
}

QString speedTestPage()
{
    return value(kSpeedTestPage, kDefaultSpeedTestPage);
}

QString networkResetCommand()
{
    return reader().Text(kNetworkResetCommand);
}

} // namespace sessionSettings
