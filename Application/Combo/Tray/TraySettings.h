#pragma once

#include <QString>

// The tray host's own settings with their defaults, all in one place.
namespace TrayDock::TraySettings {

inline constexpr const char* kGroup = "TrayDock";
// Base address (scheme and host) of the web host asked for hot updates.
inline constexpr const char* kHotUpdateHostKey = "HotUpdateHost";
inline constexpr const char* kHotUpdateHostDefault = "https://www.vendrel.example.com";
// "1" or "true" opens the embedded browser's debugging port at start-up.
inline constexpr const char* kDevToolsKey = "DevTools";

QString HotUpdateHost();
bool DevToolsEnabled();

} // namespace TrayDock::TraySettings
