#include "Support/ThreadState.h"

#include <algorithm>

#include <QByteArray>
#include <QFile>
#include <QMap>

#include "Support/ApplicationEnd.h"
#include "Support/Wait.h"

namespace TestKit {

ThreadState ThreadNow(const QString& name)
{
    // The newest thread of that name: one of an earlier loop may still be
    // leaving the system's list.
    const QMap<int, QString> threads = Threads();
    int newest = -1;
    for (auto it = threads.begin(); it != threads.end(); ++it) {
        if (it.value() == name)
            newest = std::max(newest, it.key());
    }
    if (newest < 0)
        return {};
    const QString task = QString("/proc/self/task/%1/").arg(newest);
    QFile stat(task + "stat");
    QFile status(task + "status");
    if (!stat.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
        return {};
    ThreadState thread;
    // "<tid> (<name>) <state> ..."
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    if (end > 0 && end + 2 < line.size())
        thread.state = line.at(end + 2);
    for (const QByteArray& entry : status.readAll().split('\n')) {
        if (entry.startsWith("voluntary_ctxt_switches:"))
            thread.sleeps = entry.mid(entry.indexOf(':') + 1).trimmed().toLong();
    }
    return thread;
}

bool ThreadSleeps(const QString& name)
{
    return WaitFor([&]() { return ThreadNow(name).state == 'S'; });
}

} // namespace TestKit
