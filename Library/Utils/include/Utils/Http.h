#pragma once

#include "Utils/Timing.h"
#include "Utils/UtilsExport.h"
#include "Utils/Sync/Context.h"
#include "Utils/Sync/Speed.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <list>
#include <tuple>

// Blocking HTTP(S) calls for worker threads (no event loop needed). Only
// http and https URLs are accepted, also on redirects, and no redirect goes
// from https down to http. Every failure comes back as a readable error text.
namespace Http {

using Headers = QMap<QString, QString>;
using Progress = std::function<void(const Sync::Speed::Type&)>;
// (size or -1, URL, local path)
using DownloadEntry = std::tuple<qint64, QString, QString>;

struct UTILS_EXPORT Timing : Utils::Timing<Timing> {
    std::chrono::seconds connectTimeout{15};
    // A download that moves no byte for this long fails.
    std::chrono::seconds stallTimeout{60};
    std::chrono::milliseconds reportInterval{500};
    UTILS_TIMING_STORE(Timing);
};

// Whether a redirect from `from` to `to` (already resolved) is followed: not
// from https down to http, whatever came before.
UTILS_EXPORT bool RedirectAllowed(const QUrl& from, const QUrl& to);

// Whether `url` may deliver code that gets installed (update packages, and
// the services that name them): https only, since an MD5 from the same
// reply proves nothing over a plain channel. Loopback addresses
// (127.0.0.0/8, ::1, "localhost") may use http too: tests serve there. The
// error tells why, naming the address without its query.
UTILS_EXPORT std::expected<void, QString> CheckCodeSource(const QString& url);

// GET; the body of a 2xx reply. timeoutSeconds bounds the whole call. A
// body larger than the "Limits"/"HttpBodyMaxBytes" setting fails the call.
UTILS_EXPORT std::expected<QByteArray, QString> ReadUrl(const QString& url, const Headers& headers = {},
                                                        int timeoutSeconds = 30);

// POST of a JSON body ("application/json"); the body of a 2xx reply.
UTILS_EXPORT std::expected<QByteArray, QString> Post(const QString& url, const QByteArray& body,
                                                     int timeoutSeconds = 30);

// As ReadUrl and Post above; cancelling `context` ends the call with an error.
UTILS_EXPORT std::expected<QByteArray, QString> ReadUrl(const Sync::Context::Type& context, const QString& url,
                                                        const Headers& headers = {}, int timeoutSeconds = 30);
UTILS_EXPORT std::expected<QByteArray, QString> Post(const Sync::Context::Type& context, const QString& url,
                                                     const QByteArray& body, int timeoutSeconds = 30);

// GET into `path` (folders created). The file appears only when the whole
// body has arrived; a failure leaves an existing file at `path` untouched.
// size: the expected size for progress, -1 when unknown. Cancelling the
// context ends the call with an error. `progress` runs on the calling thread
// and never after the call has returned.
UTILS_EXPORT std::expected<void, QString> Download(const Sync::Context::Type& context, const QString& url,
                                                   const QString& path, const Progress& progress, qint64 size = -1);

// The entries one after the other; the first failure ends the batch.
UTILS_EXPORT std::expected<void, QString> Download(const Sync::Context::Type& context,
                                                   const std::list<DownloadEntry>& entries, const Progress& progress);

} // namespace Http
