#include "Support/ApplicationEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace TestKit {

namespace {

// Names that the gRPC runtime gives its own threads (the channel's pollers,
// timers and executors, and a fake service's server threads); every other
// thread inherits the name of the thread that made it, or has one of Qt's.
bool IsRpcRuntimeThread(const QString& name)
{
    static const QStringList prefixes = {"grpc",          "default-executo", "resolver-execut", "event_engine",
                                         "timer_manager", "global_timer",    "grpcpp_sync_ser", "nexting_thread"};
    for (const QString& prefix : prefixes) {
        if (name.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

QMap<int, QString> Threads()
{
    QMap<int, QString> threads;
    const QDir tasks("/proc/self/task");
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + "/comm"));
        if (comm.open(QIODevice::ReadOnly))
            threads.insert(id.toInt(), QString::fromUtf8(comm.readAll()).trimmed());
    }
    return threads;
}

void ExitAfter(std::chrono::milliseconds limit, int status)
{
    std::thread([limit, status] {
        // A watchdog: the time is its behaviour, no event stands for it.
        std::this_thread::sleep_for(limit);
        std::fprintf(stderr, "still running after %lld ms: ended\n", static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(status);
    }).detach();
}

QStringList EndApplication(const QMap<int, QString>& before, std::chrono::milliseconds limit)
{
    QStringList problems;
    QElapsedTimer clock;
    clock.start();
    delete QCoreApplication::instance();
    if (clock.elapsed() > limit.count())
        problems << QString("ending the application took %1 ms").arg(clock.elapsed());
    const auto leftovers = [&before] {
        QStringList running;
        const QMap<int, QString> after = Threads();
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (!before.contains(it.key()) && !IsRpcRuntimeThread(it.value()))
                running << QString("thread %1 \"%2\" still runs").arg(it.key()).arg(it.value());
        }
        return running;
    };
    // A thread that was waited for (QThread::wait) still unwinds a moment
    // after the wait returns: it is given until the limit to leave the list.
    QStringList running = leftovers();
    while (!running.isEmpty() && clock.elapsed() < limit.count()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        running = leftovers();
    }
    return problems + running;
}

} // namespace TestKit
