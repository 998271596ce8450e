#pragma once

// A loopback HTTP/1.1 server for tests. It listens on 127.0.0.1 with a free
// port (or on a given loopback address and port) and runs on a thread of its own, so a test may block its own thread on
// a client call (or run an event loop) while the server answers.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <memory>

namespace TestKit {

struct HttpRequest {
    QByteArray method;
    QString path; // decoded path, no query
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct HttpReply {
    enum class Mode {
        Normal,    // headers and the whole body, then close
        Chunked,   // Transfer-Encoding: chunked, chunkSize bytes per chunk
        ShortBody, // Content-Length of declaredLength, fewer bytes sent, then close
        Stall,     // headers (and Content-Length) sent, then nothing until the server stops
        Drop,      // close the connection without any reply
        NoLength,  // neither Content-Length nor chunks: the body, then close
    };

    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Mode mode = Mode::Normal;
    int delayMs = 0;            // pause before anything is sent
    int chunkSize = 1024;       // Chunked
    int chunkDelayMs = 0;       // Chunked: pause between chunks
    qint64 declaredLength = -1; // ShortBody/Stall: Content-Length announced (body size when -1)
    // When set, the reply waits (after delayMs) until the test releases this
    // name with HttpServer::Release, or until the server stops. A handler may
    // give each request a name of its own, so the test picks the order.
    QString hold{};

    static HttpReply Text(int status, const QByteArray& body);
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

class HttpServerCore;

class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Starts listening; false when no port could be bound.
    bool Start();
    // Starts listening on that address and port (0: a free one); false when
    // they cannot be bound, for instance when another server holds them.
    bool Start(const QHostAddress& address, quint16 port);
    quint16 Port() const;
    // "http://<address>:<port>" followed by path.
    QString Url(const QString& path = QString()) const;

    // Routes match method and exact path; the last route added wins. An
    // unrouted request gets 404.
    void Route(const QByteArray& method, const QString& path, const HttpReply& reply);
    void Route(const QByteArray& method, const QString& path, const HttpHandler& handler);

    QList<HttpRequest> Requests() const;
    int RequestCount(const QString& path) const;
    // Replies to the path sent in full and closed by the server (a dropped
    // connection counts too, a stalled reply never does). The client may not
    // have read the last one yet.
    int ReplyCount(const QString& path) const;

    // Replies held under the name and waiting now.
    int HeldCount(const QString& hold) const;
    // Lets every reply held under the name go, now and from now on.
    void Release(const QString& hold);

private:
    std::unique_ptr<HttpServerCore> core;
};

} // namespace TestKit
