/*
 * Looks processes up in /proc/<pid>/stat, which also works for those that are not this process's
 * children. ReadStat parses one such file, and the other functions read it afresh on each call, so
 * an answer is a snapshot that may be outdated at once.
 */
#include "Support/Processes.h"

#include <QDir>
#include <QFile>

#include <csignal>

namespace TestKit {
namespace {

struct Stat {
    QByteArray name;
    char state = 0;
    pid_t parent = 0;
    pid_t group = 0;
};

// "pid (comm) state ppid pgrp ...": the name may hold spaces and brackets.
bool ReadStat(pid_t pid, Stat* stat)
{
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = file.readAll();
    const int open = line.indexOf('(');
    // The last bracket ends the name: "42 (a) b) S 7 42" gives name "a) b", state S, parent 7 and
    // group 42.
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() < 3 || rest[0].isEmpty())
        return false;
    stat->name = line.mid(open + 1, close - open - 1);
    stat->state = rest[0][0];
    stat->parent = static_cast<pid_t>(rest[1].toLongLong());
    stat->group = static_cast<pid_t>(rest[2].toLongLong());
    return true;
}

} // namespace

bool ProcessGone(pid_t pid)
{
    Stat stat;
    // A zombie keeps its /proc entry until its parent reaps it, so a readable file alone does not
    // mean a live process.
    return !ReadStat(pid, &stat) || stat.state == 'Z' || stat.state == 'X';
}

pid_t ProcessGroup(pid_t pid)
{
    Stat stat;
    return ReadStat(pid, &stat) ? stat.group : -1;
}

QList<pid_t> ChildrenNamed(pid_t parent, const QByteArray& name)
{
    QList<pid_t> found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = static_cast<pid_t>(entry.toLongLong(&number));
        Stat stat;
        // /proc also holds folders that are not processes, and a process may end between the
        // listing and the read; both are passed over.
        if (number && ReadStat(pid, &stat) && stat.parent == parent && stat.name.startsWith(name) && stat.state != 'Z')
            found << pid;
    }
    return found;
}

pid_t PidInFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<pid_t>(file.readAll().trimmed().toLongLong());
}

void KillLeftovers(const QList<pid_t>& pids)
{
    // Zero and negative ids must not reach kill, where 0 means the caller's own process group.
    // PidInFile returns 0 when it finds no number.
    for (const pid_t pid : pids)
        if (pid > 0 && !ProcessGone(pid))
            ::kill(pid, SIGKILL);
}

} // namespace TestKit
