#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <functional>

#include "Support/Wait.h"

// The kit's wait, also running deferred deletes: the widget kit closes its
// boxes with deleteLater, which no outer event loop would run here.
inline bool WaitFor(const std::function<bool()>& done, int ms = 30000)
{
    return TestKit::WaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return done();
        },
        std::chrono::milliseconds(ms));
}

// Runs every event posted before the call (deferred deletes included): a
// marker queued now is handled only after them.
inline bool RunPostedEvents()
{
    QObject context;
    bool reached = false;
    QMetaObject::invokeMethod(
        &context, [&] { reached = true; }, Qt::QueuedConnection);
    return WaitFor([&] { return reached; });
}
