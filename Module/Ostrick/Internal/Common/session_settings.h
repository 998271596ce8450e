#pragma once
// Where the service, its endpoint files and the product's web sites live, the
// channel's TLS switch and the login field key: settings of group "Ostrick",
// with their defaults here and nowhere else.
#include <QByteArray>
#include <QString>

namespace sessionSettings {

inline constexpr char kGroup[] = "Ostrick";
// Settings keys of the group.
inline constexpr char kServiceHost[] = "ServiceHost";
inline constexpr char kServiceTls[] = "ServiceTls";
inline constexpr char kEndpointFileUrl1[] = "EndpointFileUrl1";
inline constexpr char kEndpointFileUrl2[] = "EndpointFileUrl2";
inline constexpr char kWebSite[] = "WebSite";
inline constexpr char kVrToolSite[] = "VrToolSite";
inline constexpr char kModelToolSite[] = "ModelToolSite";
inline constexpr char kRoamToolSite[] = "RoamToolSite";
inline constexpr char kLoginFieldKey[] = "LoginFieldKey";
inline constexpr char kCustomerServiceUrl[] = "CustomerServiceUrl";
inline constexpr char kDefaultAppsCommand[] = "DefaultAppsCommand";
inline constexpr char kScriptUpdateSite[] = "ScriptUpdateSite";
inline constexpr char kSpeedTestPage[] = "SpeedTestPage";
inline constexpr char kNetworkResetCommand[] = "NetworkResetCommand";

// The product client host, looked up before every connection.
QString serviceHost();
// Whether channel and HTTP base use TLS ("true" in the setting).
bool useTls();
// The endpoint file "osk/addr.json" in the first and second bucket.
QString endpointFileUrl1();
QString endpointFileUrl2();
// Site bases with scheme (http:// unless the setting names one), no trailing "/".
QString webSite();
QString vrToolSite();
QString modelToolSite();
QString roamToolSite();
// The base of the 3ds Max script update query: https:// unless the setting
// names a scheme, no trailing "/". The package runs inside 3ds Max, so the
// default is an encrypted site.
QString scriptUpdateSite();
// The customer-service chat address of the login page.
QString customerServiceUrl();
// The command line that shows the desktop's default-application settings;
// empty (the default): none.
QString defaultAppsCommand();
// The network speed-test page of the settings page's diagnosis button.
QString speedTestPage();
// The command line of the settings page's network reset; empty (the
// default): none, and the reset says so.
QString networkResetCommand();
// The AES key of the login fields, as UTF-8 bytes.
QByteArray loginFieldKey();

} // namespace sessionSettings
