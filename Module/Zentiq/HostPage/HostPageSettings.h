#pragma once

#include <QUrl>

// Where the Zentiq tab's web page comes from: setting "PageUrl" of group
// "Zentiq", with a placeholder until the deployment sets it.
namespace HostPageSettings {

inline constexpr const char* kGroup = "Zentiq";
inline constexpr const char* kPageUrlKey = "PageUrl";
inline constexpr const char* kPageUrlDefault = "https://www.zentiq.example.com/";

QUrl PageUrl();

} // namespace HostPageSettings
