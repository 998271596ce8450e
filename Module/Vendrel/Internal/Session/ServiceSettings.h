#pragma once
// Where the service and its fallback configuration live, and the login's
// password treatment: settings of the module's group, with their defaults here.
#include <QByteArray>
#include <QString>

#include <string>

namespace ServiceSettings {

// Settings keys in the module's group.
inline constexpr char kServiceHost[] = "ServiceHost";
inline constexpr char kServicePort[] = "ServicePort";
inline constexpr char kServiceTls[] = "ServiceTls";
inline constexpr char kConfigHost[] = "ConfigHost";
inline constexpr char kConfigBucket[] = "ConfigBucket";
inline constexpr char kPasswordSalt[] = "PasswordSalt";
inline constexpr char kPasswordCodePage[] = "PasswordCodePage";

// The trimmed text of `key` in the module's group, or `fallback` when empty.
QString Value(const char* key, const char* fallback);
// "host:port" of the default endpoint.
std::string DefaultTarget();
// Whether the channel uses TLS ("true" in the setting).
bool UseTls();
// The fallback configuration object "kv-client-cfg/vdl.json" on the
// configuration host (https unless the host names its scheme), in the bucket.
QString FallbackConfigUrl();
QString PasswordSalt();
QByteArray PasswordCodePage();

} // namespace ServiceSettings
