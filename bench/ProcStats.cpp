#include "ProcStats.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QMultiMap>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <thread>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace Bench {

qint64 PeakRssKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void ResetPeakRss()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

namespace {

// The fields after the command name (which may hold spaces), from "state" on.
QList<QByteArray> StatFields(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// The process's CPU clock: the scheduler's run time of all its threads, those
// that have ended included, in nanoseconds. /proc's utime and stime come in
// clock ticks (10 ms), too coarse for an idle process over a minute.
qint64 CpuNanos(qint64 pid)
{
    clockid_t clock;
    timespec time{};
    if (clock_getcpuclockid(pid_t(pid), &clock) != 0 || clock_gettime(clock, &time) != 0)
        return -1;
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

qint64 CpuMs(qint64 pid)
{
    const qint64 nanos = CpuNanos(pid);
    return nanos < 0 ? -1 : nanos / 1000000;
}

namespace {

struct ProcessTimes {
    char state = 0;
    qint64 parent = 0;
    qint64 ownTicks = 0;      // utime + stime
    qint64 childrenTicks = 0; // cutime + cstime: the children it waited for
};

// Every process of the system by id.
QMap<qint64, ProcessTimes> AllProcesses()
{
    QMap<qint64, ProcessTimes> all;
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        const QList<QByteArray> fields = number ? StatFields(pid) : QList<QByteArray>();
        if (fields.size() < 15)
            continue;
        ProcessTimes& times = all[pid];
        times.state = fields[0].isEmpty() ? char(0) : fields[0].at(0);
        times.parent = fields[1].toLongLong();
        times.ownTicks = fields[11].toLongLong() + fields[12].toLongLong();
        times.childrenTicks = fields[13].toLongLong() + fields[14].toLongLong();
    }
    return all;
}

qint64 TicksToMicros(qint64 ticks)
{
    static const qint64 perSecond = sysconf(_SC_CLK_TCK);
    return ticks * 1000000 / perSecond;
}

} // namespace

qint64 TreeCpuMicros(qint64 pid)
{
    const QMap<qint64, ProcessTimes> all = AllProcesses();
    if (!all.contains(pid))
        return -1;
    QMultiMap<qint64, qint64> children; // parent -> child
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        children.insert(it->parent, it.key());
    // A process that ends is counted by its own clock while it runs, then by
    // its final times while a zombie, then in its parent's children's times
    // once waited for: the sum goes on across its end, within a clock tick.
    qint64 total = 0;
    QList<qint64> open = {pid};
    while (!open.isEmpty()) {
        const qint64 each = open.takeLast();
        const ProcessTimes times = all.value(each);
        total += TicksToMicros(times.childrenTicks);
        const qint64 clock = times.state == 'Z' ? -1 : CpuNanos(each);
        total += clock >= 0 ? clock / 1000 : TicksToMicros(times.ownTicks);
        open += children.values(each);
    }
    return total;
}

namespace {

volatile sig_atomic_t program = 0;

void KillProgram(int)
{
    if (program > 0)
        kill(program, SIGKILL);
}

// Kills the processes left with this one.
void KillChildren()
{
    const QMap<qint64, ProcessTimes> all = AllProcesses();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it->parent == getpid() && it->state != 'Z')
            kill(pid_t(it.key()), SIGKILL);
    }
}

} // namespace

int RunReaped(char** argv)
{
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("PR_SET_CHILD_SUBREAPER");
        return 127;
    }
    // SIGTERM waits until the program's id is known.
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, &before);
    struct sigaction action {};
    action.sa_handler = KillProgram;
    sigaction(SIGTERM, &action, nullptr);

    const pid_t reaper = getpid();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 127;
    }
    if (child == 0) {
        // Dies with the reaper, should the reaper be killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != reaper)
            _exit(127);
        signal(SIGTERM, SIG_DFL);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        execv(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    program = child;
    sigprocmask(SIG_SETMASK, &before, nullptr);

    int result = 127;
    bool ended = false;
    for (;;) {
        int status = 0;
        // Once the program has ended, what it left behind is killed and
        // reaped, including what is handed to this process meanwhile.
        const pid_t each = waitpid(-1, &status, ended ? WNOHANG : 0);
        if (each < 0 && errno == EINTR)
            continue;
        if (each < 0)
            break; // no children left
        if (each == child) {
            result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            program = 0;
            ended = true;
        }
        if (ended && each == 0) {
            KillChildren();
            usleep(10000);
        }
    }
    return result;
}

int CoreCount()
{
    // The cores this process may run on: a run pinned with taskset says so.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return CPU_COUNT(&set);
    return int(std::thread::hardware_concurrency());
}

} // namespace Bench
