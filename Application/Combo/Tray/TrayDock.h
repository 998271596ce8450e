#pragma once

#include <QString>

// Start-up of the tray host: who runs, and what a first instance prepares.
namespace TrayDock {

// Where the uninstall values live; the DCC bridge reads DisplayIcon there.
inline constexpr const char* kUninstallKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const char* kPublisher = "Kestrune";

// The display name of this build's brand.
QString DisplayName();

// Settings group "ROOT", this key: the port of the running host's listener.
QString ListenPortKey();

// Asks the running host of this brand to show its window. Every failure is
// ignored: the caller ends with 0 either way.
void ActivateRunningInstance();

// With the debugging setting on, reserves a free loopback port for the
// embedded browser's debugging view; always turns off the system proxy.
void EnableDevTools();

// Writes the uninstall values of this brand to the registry store.
void WriteUninstallInfo();

// The tray host's main: single instance, start-up, event loop.
int Run(int argc, char** argv);

} // namespace TrayDock
