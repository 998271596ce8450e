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
// CPU time in microseconds of everything that has run below a process, the
// process included, since it started: the living descendants (the web
// engine's helpers, for instance) by their CPU clocks, the ended ones by the
// times the kernel keeps for them (a zombie's own, and each process's
// waited-for children's). -1 when the process is gone. Descendants whose
// parent ends before them leave the tree unless `pid` is a subreaper
// (RunReaped).
qint64 TreeCpuMicros(qint64 pid);
// Runs argv[0] with argv as a child of this process, made the child
// subreaper of all it starts: its descendants stay below it when their
// parent ends, and their times reach it when they end (TreeCpuMicros of this
// process counts them). SIGTERM kills the program; the call returns once
// every descendant has ended, with the program's exit status.
int RunReaped(char** argv);
// Cores this process may run on (fewer when pinned with taskset).
int CoreCount();

} // namespace Bench
