#include "Session/ServiceSettings.h"

#include <Utils/ServiceSettingsReader.h>

#include "Controller/Controller.h"

namespace ServiceSettings {

namespace {

// The maker's hosts are deployment settings; these defaults only name them.
const char kDefaultServiceHost[] = "bs.vendrel.example.com";
const char kDefaultServicePort[] = "8000";
const char kDefaultConfigHost[] = "https://oss.vendrel.example.com";
const char kDefaultConfigBucket[] = "vendrel-client";
const char kDefaultPasswordSalt[] = "quvmelt";
// The code page the service's hashes were made with; fixed, so that one
// password gives one hash on every machine whatever its locale.
const char kDefaultPasswordCodePage[] = "GBK";

} // namespace

QString Value(const char* key, const char* fallback)
{
    return ServiceSettingsReader(Controller::ModuleKey()).Text(key, QString::fromUtf8(fallback));
}

std::string DefaultTarget()
{
    return QString("%1:%2")
        .arg(Value(kServiceHost, kDefaultServiceHost), Value(kServicePort, kDefaultServicePort))
        .toStdString();
}

bool UseTls()
{
    return ServiceSettingsReader(Controller::ModuleKey()).Flag(kServiceTls);
}

QString FallbackConfigUrl()
{
    const QString host = ServiceSettingsReader(Controller::ModuleKey())
                             .Site(kConfigHost, QString::fromUtf8(kDefaultConfigHost), "https://");
    // An explicitly empty bucket (a single "/") addresses the host itself.
    QString bucket = Value(kConfigBucket, kDefaultConfigBucket);
    while (bucket.startsWith('/'))
        bucket.remove(0, 1);
    while (bucket.endsWith('/'))
        bucket.chop(1);
    const QString prefix = bucket.isEmpty() ? host : host + "/" + bucket;
    return prefix + "/kv-client-cfg/vdl.json";
}

QString PasswordSalt()
{
    return Value(kPasswordSalt, kDefaultPasswordSalt);
}

QByteArray PasswordCodePage()
{
    return Value(kPasswordCodePage, kDefaultPasswordCodePage).toLatin1();
}

} // namespace ServiceSettings
