#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <functional>

#include "Support/Wait.h"

// The kit's wait, also running deferred deletes: the widget kit closes its
// boxes with deleteLater, which no outer event loop would run here.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    return TestKit::WaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return done();
        },
        std::chrono::milliseconds(ms));
}

// Turns the event loop for `ms`.
inline void Spin(int ms)
{
    WaitFor([] { return false; }, ms);
}
