// Small child process for the platform tests: writes registry values, holds a
// single-instance lock, kills itself, or hosts owned programs, as the first
// argument says.
#include "Platform/Process.h"
#include "Platform/RegistryStore.h"
#include "Platform/SingleInstance.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

const char* g_marker = nullptr;

void WriteMarker()
{
    if (FILE* file = std::fopen(g_marker, "w"))
        std::fclose(file);
}

int WriteRegistry(const QString& keyPath, const QString& prefix, int count)
{
    Platform::RegistryStore store(keyPath);
    for (int i = 0; i < count; ++i) {
        const auto written = store.setValue(QString("%1%2").arg(prefix).arg(i), QString("%1-%2").arg(prefix).arg(i));
        if (!written) {
            std::fprintf(stderr, "%s\n", written.error().toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}

int HoldLock(const QString& name)
{
    Platform::SingleInstance instance(name);
    if (!instance.TryLock()) {
        std::printf("busy\n");
        return 2;
    }
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// Plays a host: a worker thread starts an owned program (a shell that
// starts a grandchild) and ends; then it opens a program for the user. The
// shells write their pids into `folder`; "ready" follows, and the host waits
// to be killed.
int HostChildren(int argc, char** argv, const QString& folder)
{
    QCoreApplication application(argc, argv);
    const QString script = "sleep 600 & echo $! > grandchild.tmp && mv grandchild.tmp grandchild; "
                           "echo $$ > child.tmp && mv child.tmp child; wait";
    bool started = false;
    std::thread worker([&] {
        // Left to run: it ends with this process.
        auto* process = new Platform::Process::OwnedProcess();
        process->setWorkingDirectory(folder);
        process->start("/bin/sh", {"-c", script});
        started = process->waitForStarted(-1);
    });
    worker.join();
    const auto opened = Platform::Process::StartDetached(
        "/bin/sh", {"-c", "echo $$ > opened.tmp && mv opened.tmp opened; exec sleep 600"}, folder);
    if (!started || !opened) {
        std::printf("failed\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == "write-registry" && argc == 5)
        return WriteRegistry(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    if (mode == "hold-lock" && argc == 3)
        return HoldLock(QString::fromLocal8Bit(argv[2]));
    if (mode == "host-children" && argc == 3)
        return HostChildren(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (mode == "kill-self" && argc == 3) {
        g_marker = argv[2];
        std::atexit(WriteMarker);
        Platform::Process::KillSelf();
    }
    std::fprintf(stderr, "usage: write-registry <key> <prefix> <count> | hold-lock <name> | kill-self <marker> | "
                         "host-children <folder>\n");
    return 64;
}
