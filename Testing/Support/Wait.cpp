/*
 * Polls a condition while turning the calling thread's event loop, and builds the posted-event
 * marker on that poll; also finds a loopback port nobody listens on.
 */
#include "Support/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QTcpServer>
#include <QThread>

namespace TestKit {

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Paces the poll of `done` for work running on other threads.
        QThread::msleep(2);
    }
    return true;
}

bool RunPostedEvents()
{
    // Dies on return and takes an undelivered marker with it, so a late one cannot write to
    // `reached`.
    QObject context;
    bool reached = false;
    QMetaObject::invokeMethod(
        &context, [&] { reached = true; }, Qt::QueuedConnection);
    return WaitFor([&] { return reached; });
}

int ClosedPort()
{
    QTcpServer server;
    // Port 0 lets the system choose; the number must be read before close() resets it.
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

} // namespace TestKit
