#pragma once
// Small blocking helpers on Qt's network access for short fetches.
#include <chrono>
#include <functional>

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace sysutil {

// GET of the URL into `body`, waiting in a local event loop of the calling
// thread. False with `error` on a network error, or when the body's length
// differs from the announced Content-Length (the body is written all the
// same). `limit` bounds the whole exchange (zero: no bound); when it runs out
// the reply reports a network error.
bool httpGet(const QString& url, QByteArray* body, QString* error,
             std::chrono::milliseconds limit = std::chrono::milliseconds::zero());

// Asks the desktop to open the address (tolerant parsing) with its default
// application; true when the desktop took the request. Nothing is logged.
bool openUrl(const QString& address);

// Test seam: while set, openUrl hands the parsed address to `opener` instead
// of the desktop and returns its answer. An empty function restores the
// desktop.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);

} // namespace sysutil
