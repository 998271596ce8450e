#pragma once

#include <QString>

namespace Launcher {

class UpdaterLog;

// Installs the pending hot-update package that the host left in the user's
// cache folder into `appDir` while no host of `brand` runs. Every outcome but
// "host running" is logged.
void InstallHotUpdate(const QString& appDir, const QString& brand, UpdaterLog& log);
// The same for this process's folder and log.
void InstallHotUpdate(const QString& brand);

// Starts the brand's host from `appDir` as the same user; a missing host is logged.
void StartHost(const QString& appDir, const QString& brand, UpdaterLog& log);

// The launcher's main; always 0.
int Run(int argc, char** argv, const QString& brand);

} // namespace Launcher
