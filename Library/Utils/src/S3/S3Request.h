#pragma once

// One signed S3 request over libcurl, with retries of transient failures.

#include "Http/CurlTransfer.h"
#include "S3/SigV4.h"
#include "Utils/S3/Auth.h"
#include "Utils/S3/Timing.h"

#include <QByteArray>
#include <QString>

#include <chrono>

#include <functional>
#include <string>

class QFileDevice;

namespace S3Detail {

struct Request {
    QByteArray method = "GET";
    std::string bucket;
    std::string key;
    Pairs query;   // raw values
    Pairs headers; // extra headers, all signed

    QByteArray body;

    QFileDevice* sink = nullptr;     // emptied before a retry
    bool metadataCall = true;        // false: a transfer (no total time limit, stall limit instead)
    std::chrono::seconds timeout{0}; // a metadata call's whole-call limit; 0: the timing's
    // The reply body is an object's stored bytes: asked for without content
    // encodings, and kept only whole, of objectSize bytes when that is known.
    bool objectBody = false;
    qint64 objectSize = -1;
    Sync::Context::Type context;
    std::function<void(qint64)> onBytes;
    std::function<void(qint64)> onLength;
    // A 2xx reply this refuses (one that lacks what the caller needs, such
    // as a part's ETag) is tried again like a transient failure; after the
    // last attempt it is returned as it came.
    std::function<bool(const Net::Result&)> accept;
    // Told of each failed attempt that is tried again.
    std::function<void(const Net::Result&)> onRetry;
};

Net::Result Send(CURL* easy, const S3::Auth& auth, const Request& request);

// "what: reason" with the store's error code and message; never a key or a
// signature.
std::string Describe(const S3::Auth& auth, const Net::Result& result, const QString& what);

// The text of the first element named `name` in an XML document.
QByteArray XmlText(const QByteArray& xml, const QByteArray& name);

} // namespace S3Detail
