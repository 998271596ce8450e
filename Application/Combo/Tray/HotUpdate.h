#pragma once

#include <QString>

#include <expected>
#include <functional>

class TaskPool;

// The hot-update check: asks the web host for a newer package, downloads it
// into "_cache/HotUpdate" of the application folder and writes its expected
// MD5 beside it. The launcher installs it at the next start.
namespace HotUpdate {

// The package and its checksum in an application folder.
QString PackagePath(const QString& appDir);
QString ChecksumPath(const QString& appDir);

// One check against the application folder of this process.
void CheckUpdate();
// As above, for the given folder (tests use a temporary one).
void CheckUpdate(const QString& appDir);

// The version the next query carries (the client version until a package is stored).
QString CurrentVersion();
// Back to the client version, as at a fresh start.
void ResetVersion();

// Waits the first delay, checks, waits the period, and again, until the pool
// stops. `check` is CheckUpdate unless a test gives another.
void RunSchedule(TaskPool& pool, const std::function<void()>& check = {});

// Ends a running download soon; later downloads fail at once.
void Stop();

} // namespace HotUpdate
