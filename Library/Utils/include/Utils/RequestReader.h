#pragma once

#include "Utils/UtilsExport.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <functional>

class QTcpServer;
class QTcpSocket;

// Reads one request per connection of a local server, within bounds that a
// hostile local process cannot stretch: at most `maxConnections` open at
// once (later ones are closed at once), a deadline per connection until its
// request is whole (counted from the connection, not restarted by each
// byte) and at most `maxBytes` buffered. A socket stays open, and counts,
// until the handler closes it.
class UTILS_EXPORT RequestReader : public QObject {
public:
    struct Bounds {
        int maxConnections = 32;
        std::chrono::milliseconds deadline{10000};
        qint64 maxBytes = 2 * 1024 * 1024;
    };

    enum class Scan {
        NeedMore, // not whole yet
        Refused,  // never a request: closed without reply
        Complete, // `body` holds the request
    };
    // Tells whether `buffer` holds a whole request and, when it does, fills `body`.
    using Scanner = std::function<Scan(const QByteArray& buffer, QByteArray& body)>;
    // Called once per connection with the whole request; later bytes are dropped.
    using Handler = std::function<void(const QByteArray& body, QTcpSocket* socket)>;
    // Read anew for every connection, so tests can shorten them.
    using BoundsSource = std::function<Bounds()>;

    // Serves the connections of `server` (its sockets stay its children);
    // `name` heads the log lines.
    RequestReader(QTcpServer* server, const QString& name, BoundsSource bounds, Scanner scanner, Handler handler);

private:
    void Accept();

    QTcpServer* server_;
    QString name_;
    BoundsSource bounds_;
    Scanner scanner_;
    Handler handler_;
    int open_ = 0;
};
