#pragma once

// One blocking libcurl transfer, shared by Http and S3.

#include "Utils/Sync/Context.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <curl/curl.h>

#include <functional>
#include <memory>

class QIODevice;

namespace Net {

// An easy handle owned for the life of a worker (connections are reused);
// null when libcurl cannot be loaded, which Perform reports.
using EasyHandle = std::unique_ptr<CURL, void (*)(CURL*)>;
EasyHandle NewEasy();

struct Transfer {
    QByteArray method = "GET";
    QByteArray url;
    QList<QByteArray> headers; // "Name: value"

    // Request body: from memory, or a slice of a file read as it is sent.
    QByteArray body;
    QString bodyFile;
    qint64 bodyOffset = 0;
    qint64 bodyLength = 0;

    // Reply body of a 2xx reply goes here; when null it is kept in memory.
    QIODevice* sink = nullptr;

    long timeoutSeconds = 0; // whole call; 0: none
    long connectTimeoutSeconds = 15;
    long stallSeconds = 0; // no byte moved for this long fails; 0: off
    bool followRedirects = false;
    // A reply body kept in memory may not grow past this; 0: no cap.
    qint64 maxMemoryBody = 0;
    // Asks for and undoes content encodings. Off: the body exactly as the
    // server holds it, as an object's stored bytes must come.
    bool decodeContent = true;
    // A 2xx body to the sink counts only whole: as long as its Content-Length,
    // as expectedLength when that is 0 or more, and with an end that is not
    // just a closed connection (a length, chunks, HTTP/2 framing or
    // expectedLength). Anything else ends in CURLE_PARTIAL_FILE. Needs
    // decodeContent off, since a length counts the encoded bytes.
    bool wholeBody = false;
    qint64 expectedLength = -1;

    Sync::Context::Type context;
    // Bytes moved since the previous call (request body up, reply body down).
    std::function<void(qint64)> onBytes;
    // Each piece of a 2xx body as it goes to the sink, for a digest of it.
    std::function<void(const char*, qint64)> onBody;
    // The announced length of a 2xx reply body, once, before its first byte.
    std::function<void(qint64)> onLength;
    // The status and headers (names in lower case) of a 2xx reply, once,
    // before the first byte of its body; not told of a reply without one.
    std::function<void(long, const QMap<QByteArray, QByteArray>&)> onHeaders;
};

struct Result {
    CURLcode code = CURLE_OK;
    long status = 0;
    QByteArray body;                      // reply body unless a 2xx went to the sink
    QMap<QByteArray, QByteArray> headers; // last reply's headers, names in lower case
    QString transportError;               // curl's text, when code != CURLE_OK
    bool cancelled = false;

    bool Ok() const { return code == CURLE_OK && status >= 200 && status < 300; }
};

Result Perform(CURL* easy, const Transfer& transfer);

// A readable text for a failed result: transport error, cancel or status.
QString DescribeFailure(const Result& result);

} // namespace Net
