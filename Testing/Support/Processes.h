#pragma once
// Processes a test watches by id, read from /proc: whether one has ended,
// its group, the children of a process by command name.
#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

namespace TestKit {

// No such process, or one that has ended and waits to be reaped.
bool ProcessGone(pid_t pid);
// The process's group id; -1 when it is gone.
pid_t ProcessGroup(pid_t pid);
// Running children of `parent` whose command name begins with `name`.
QList<pid_t> ChildrenNamed(pid_t parent, const QByteArray& name);
// The decimal process id a file holds; 0 while it is missing or empty.
pid_t PidInFile(const QString& path);
// SIGKILL to each process still there: what a failed test left running.
void KillLeftovers(const QList<pid_t>& pids);

} // namespace TestKit
