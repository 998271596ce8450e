/*
 * Takes snapshots of this process's threads from /proc/self/task: the scheduling state, the count
 * of voluntary switches and the futex call a thread waits in. A lookup by name settles on one
 * thread id and passes it to the lookup by id, which the sleep wait polls. Nothing is kept between
 * calls, so two results can be compared.
 */
#include "Support/ThreadState.h"

#include <algorithm>

#include <linux/futex.h>
#include <sys/syscall.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>

#include "Support/ApplicationEnd.h"
#include "Support/Wait.h"

namespace TestKit {

ThreadState ThreadNow(const QString& name)
{
    // The newest thread of that name: one of an earlier loop may still be
    // leaving the system's list.
    const QMap<int, QString> threads = Threads();
    // Stays -1 when no name matches, which gives the empty state; with ids 410 and 423 under one
    // name, 423 wins.
    int newest = -1;
    for (auto it = threads.begin(); it != threads.end(); ++it) {
        if (it.value() == name)
            newest = std::max(newest, it.key());
    }
    return newest < 0 ? ThreadState() : ThreadOf(newest);
}

ThreadState ThreadOf(int tid)
{
    const QString task = QString("/proc/self/task/%1/").arg(tid);
    QFile stat(task + "stat");
    QFile status(task + "status");
    if (!stat.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
        return {};
    ThreadState thread;
    // "<tid> (<name>) <state> ..."
    const QByteArray line = stat.readAll();
    // The name may itself hold a parenthesis, so the last one ends it: "42 (a) b) S" gives S.
    const int end = line.lastIndexOf(')');
    if (end > 0 && end + 2 < line.size())
        thread.state = line.at(end + 2);
    for (const QByteArray& entry : status.readAll().split('\n')) {
        if (entry.startsWith("voluntary_ctxt_switches:"))
            thread.sleeps = entry.mid(entry.indexOf(':') + 1).trimmed().toLong();
    }
    return thread;
}

FutexWait FutexWaitOf(int tid)
{
    QFile file(QString("/proc/self/task/%1/syscall").arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return FutexWait::None;
    // "number arg1 ... arg6 sp pc": the futex operation is arg2, its time
    // limit arg4.
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    // A running thread's entry is one word, so the size is checked before the arguments are read.
    if (fields.size() < 5 || fields[0] != QByteArray::number(SYS_futex))
        return FutexWait::None;
    bool ok = false;
    // Base 0 accepts the 0x prefix. The mask drops the private and clock flags: 0x189 becomes 9,
    // FUTEX_WAIT_BITSET.
    const long operation = fields[2].toLong(&ok, 0);
    if (!ok || (operation & FUTEX_CMD_MASK) != FUTEX_WAIT_BITSET)
        return FutexWait::Lock;
    return fields[4] == "0x0" ? FutexWait::Condition : FutexWait::TimedCondition;
}

bool ThreadSleeps(const QString& name)
{
    return WaitFor([&]() { return ThreadNow(name).state == 'S'; });
}

} // namespace TestKit
