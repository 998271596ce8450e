#pragma once

#include <QString>

#include <expected>
#include <functional>

class TaskPool;

// The hot-update check: asks the web host for a newer package, downloads it
// into "HotUpdate" of the user's cache folder (Platform::Paths::CacheDir) and
// writes its expected MD5 beside it. The launcher installs it at the next start.
namespace HotUpdate {

// The package and its checksum.
QString PackagePath();
QString ChecksumPath();

// One check.
void CheckUpdate();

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
