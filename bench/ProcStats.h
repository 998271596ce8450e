#pragma once

// Figures of a process read from /proc, for the benchmarks.

#include <QtGlobal>

namespace Bench {

// Peak resident memory of this process (VmHWM), in KiB; -1 when unknown.
qint64 PeakRssKiB();
// Starts a new peak: VmHWM falls back to the current resident size.
void ResetPeakRss();
// CPU time (user + system) a process has used, in milliseconds; -1 when gone.
qint64 CpuMs(qint64 pid);
// The same in microseconds, summed over the process and all its living
// descendants (the web engine's helper processes, for instance).
qint64 TreeCpuMicros(qint64 pid);
// Cores this process may run on (fewer when pinned with taskset).
int CoreCount();

} // namespace Bench
