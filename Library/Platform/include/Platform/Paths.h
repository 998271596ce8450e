#pragma once

#include <QString>

// Where the Linux stand-ins keep their files. Each root comes from one
// environment variable, with a default under the user's XDG folders that does
// not depend on the application's name (the Python DCC modules use the same).
namespace Platform::Paths {

// DOCK_REGISTRY_ROOT, else $XDG_DATA_HOME/dock-registry.
QString RegistryRoot();
// DOCK_DATA_ROOT, else $XDG_DATA_HOME/dock-data. Stands in for
// "C:/ProgramData" and the other fixed Windows folders.
QString DataRoot();
// DOCK_SETTINGS_DIR, else $XDG_CONFIG_HOME/dock.
QString SettingsDir();
// DOCK_KEY_FILE, else $XDG_CONFIG_HOME/dock/protect.key.
QString KeyFile();

// Stands in for the user's roaming application-data folder
// ("%APPDATA%", the temporary folder two levels up, then "Roaming"):
// <DataRoot>/AppData/Roaming.
QString RoamingAppData();

// The per-user folder that takes the place of what the Windows product keeps
// below its application folder ("_cache/...", Ostrick's "tmp"): here the
// application folder may be read-only and is shared by every user.
// <DataRoot>/cache, joined with `subPath` (which keeps the folder's own name,
// "HotUpdate", "tmp/qr_customer"); an empty `subPath` gives the folder itself.
// Nothing is created.
QString CacheDir(const QString& subPath = QString());

// Maps a fixed Windows path to its folder under the data root:
// "C:/ProgramData/X/y" -> <DataRoot>/ProgramData/X/y, any other "D:/a/b" or
// "D:\a\b" -> <DataRoot>/drives/D/a/b. ".." is resolved within the drive; a
// path that climbs above its drive's root comes back empty (no path). Paths
// without a drive come back as given.
QString FromWindows(const QString& windowsPath);

} // namespace Platform::Paths
