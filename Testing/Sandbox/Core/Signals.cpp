/*
 * Carries SIGINT and SIGTERM out of the signal handler through a socket pair: OnSignal writes one
 * byte, and the notifier in the event loop reads it and emits Received.
 */
#include "Core/Signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace Sandbox {
namespace {

int pipeEnds[2] = {-1, -1};

void OnSignal(int)
{
    // write may be called in a signal handler; emitting a Qt signal there may not.
    const char byte = 1;
    (void)!::write(pipeEnds[1], &byte, 1);
}

} // namespace

Signals* Signals::Instance()
{
    static Signals* instance = new Signals();
    return instance;
}

void Signals::Install()
{
    if (pipeEnds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, pipeEnds) != 0)
        return;
    auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, Instance());
    QObject::connect(notifier, &QSocketNotifier::activated, Instance(), []() {
        char byte = 0;
        (void)!::read(pipeEnds[0], &byte, 1);
        emit Instance()->Received();
    });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}

} // namespace Sandbox
