#pragma once
// Addresses of the product web site and of the public pages the module opens:
// hosts are settings of the module's group, with their defaults here. The
// site is always reached over https.
#include <QString>

namespace WebSite {

// Settings keys, in the module's group.
inline constexpr char kWebHost[] = "WebHost";
inline constexpr char kSpeedTestPage[] = "SpeedTestPage";

// "https://<web host>" with no trailing "/".
QString Root();
// Root() followed by `pathAndQuery` ("/help.html", ...).
QString Url(const QString& pathAndQuery);
// The public network speed-test page.
QString SpeedTestPage();

} // namespace WebSite
