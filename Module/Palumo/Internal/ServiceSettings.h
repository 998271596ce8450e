#pragma once
// Where the Palumo service and the product web site live: settings of the
// group "Palumo", with their defaults here (placeholders until configured).
#include <QString>

namespace ServiceSettings {

inline constexpr char kGroup[] = "Palumo";
inline constexpr char kServiceHost[] = "ServiceHost";
inline constexpr char kServicePort[] = "ServicePort";
inline constexpr char kServiceTls[] = "ServiceTls";
inline constexpr char kWebApiBase[] = "WebApiBase";
inline constexpr char kWebSite[] = "WebSite";
inline constexpr char kCustomerServiceUrl[] = "CustomerServiceUrl";
inline constexpr char kRdpClient[] = "RdpClient";

QString ServiceHost();
// The gRPC port (10010 unless configured).
int ServicePort();
// Whether the channel uses TLS ("true" in the setting).
bool UseTls();
// Base of the WeChat requests, without a trailing "/": the setting, else
// "https://<service host>:443".
QString WebApiBase();
// The product web site, with scheme and without a trailing "/".
QString WebSite();
// The customer-service chat address.
QString CustomerServiceUrl();
// The remote-desktop client the customer configured (empty: the default).
QString RdpClient();

} // namespace ServiceSettings
