#include "Session/ServiceSettings.h"

#include <Utils/Settings.h>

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
    const QString text = Settings::Instance()->Get(Controller::ModuleKey(), key).trimmed();
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

std::string DefaultTarget()
{
    return QString("%1:%2").arg(Value(kServiceHost, kDefaultServiceHost), Value(kServicePort, kDefaultServicePort))
        .toStdString();
}

bool UseTls()
{
    return Value(kServiceTls, "false").compare("true", Qt::CaseInsensitive) == 0;
}

QString FallbackConfigUrl()
{
    QString host = Value(kConfigHost, kDefaultConfigHost);
    if (!host.contains("://"))
        host.prepend("https://");
    while (host.endsWith('/'))
        host.chop(1);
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
