#include "ProcStats.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QMultiMap>

#include <algorithm>

#include <sched.h>
#include <thread>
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

qint64 TreeCpuMicros(qint64 pid)
{
    QMultiMap<qint64, qint64> children; // parent -> child
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 each = name.toLongLong(&number);
        const QList<QByteArray> fields = number ? StatFields(each) : QList<QByteArray>();
        if (!fields.isEmpty())
            children.insert(fields.value(1).toLongLong(), each);
    }
    const qint64 own = CpuNanos(pid);
    if (own < 0)
        return -1;
    // The clocks of the tree only; a child that ended meanwhile counts nothing.
    qint64 total = own / 1000;
    QList<qint64> open = children.values(pid);
    while (!open.isEmpty()) {
        const qint64 each = open.takeLast();
        total += std::max<qint64>(CpuNanos(each), 0) / 1000;
        open += children.values(each);
    }
    return total;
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
