/*
 * Answers HTTP requests from a worker thread, one request per connection. Start creates the
 * listening socket on that thread, and each accepted socket gets a Connection that buffers the
 * request, records it, runs the matching handler and writes the reply once its delay and any hold
 * are over. The test thread and the server thread meet in ServerState, whose mutex guards all of
 * it except the held list. Stopping sends the held replies, deletes the server on its own thread
 * and only then ends the thread.
 */
#include "HttpServer.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace TestKit {

HttpReply HttpReply::Text(int status, const QByteArray& body)
{
    HttpReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
    return reply;
}

namespace {

struct Route {
    QByteArray method;
    QString path;
    // Runs on the server thread with the state mutex unlocked.
    HttpHandler handler;
};

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

class Connection;

// Shared between the test's thread and the server thread.
struct ServerState {
    mutable QMutex mutex;
    // In the order added; Answer searches from the back.
    QList<Route> routes;
    QList<HttpRequest> requests;
    QStringList replied;        // path of every finished reply
    QSet<QString> released;     // hold names the test has let go
    QMap<QString, int> waiting; // hold name -> replies held now
    // Server thread only: the connections whose reply is held.
    QList<QPointer<Connection>> held;
};

// Lives on the server thread: one per connection.
class Connection : public QObject {
public:
    // The socket is the parent, so the Connection needs no other owner and dies with it.
    Connection(QTcpSocket* socket, ServerState& state)
        : QObject(socket)
        , socket(socket)
        , state(state)
    {
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
        // A client may also leave before its reply is written; sent tells that case apart, and it
        // is not counted.
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this] {
            if (sent)
                Finished();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // A client that left while its reply was held must no longer show in HeldCount, so its share
    // of the count is given back here.
    ~Connection() override
    {
        if (!holding)
            return;
        QMutexLocker lock(&state.mutex);
        state.waiting[reply.hold] -= 1;
    }

    // Sends a held reply whose name has been released, or any held reply
    // when the server stops. True once it is no longer held.
    bool ReleaseHeld(bool stopping)
    {
        if (!holding)
            return true;
        {
            QMutexLocker lock(&state.mutex);
            if (!stopping && !state.released.contains(reply.hold))
                return false;
            state.waiting[reply.hold] -= 1;
        }
        // Cleared before sending so the destructor does not lower the count a second time. The
        // mutex is already free here, because Send can reach Finished, which locks it again.
        holding = false;
        Send();
        if (stopping)
            socket->flush(); // the socket goes with the server right after
        return true;
    }

private:
    void OnReadyRead()
    {
        buffer += socket->readAll();
        if (answered)
            return;
        // The head is parsed once; later calls only wait for the rest of the body.
        if (headerEnd < 0) {
            headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            ParseHead(buffer.left(headerEnd));
            if (request.headers.value("expect").toLower() == "100-continue")
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        // Skips the four bytes of the blank line. For "POST /a HTTP/1.1", "Content-Length: 5" and
        // the body "hello", headerEnd is 35 and the body starts at 39, so the request is complete
        // at 44 bytes.
        const qint64 bodyStart = headerEnd + 4;
        if (buffer.size() - bodyStart < contentLength)
            return;
        request.body = buffer.mid(bodyStart, contentLength);
        // Bytes that arrive after this are read but start no second request.
        answered = true;
        Answer();
    }

    void ParseHead(const QByteArray& head)
    {
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. value() yields an empty string for a missing part, so a malformed first line
        // gives an empty method or target.
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        // The target is only a path, so a host is put in front to let QUrl parse it. The path is
        // then decoded: "/a%20b" matches a route added as "/a b".
        const QUrl url = QUrl::fromEncoded("http://127.0.0.1" + first.value(1));
        request.path = url.path(QUrl::FullyDecoded);
        request.query = QUrlQuery(url);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon <= 0)
                continue;
            // A repeated header keeps its last value.
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A missing or unreadable length counts as 0, so the request is answered without waiting
        // for a body.
        contentLength = request.headers.value("content-length", "0").toLongLong();
    }

    // The request is recorded before its handler runs, so unrouted and held requests are counted
    // too. The handler is copied under the lock and called after it, which lets it use the
    // server's own methods without a deadlock.
    void Answer()
    {
        HttpHandler handler;
        {
            QMutexLocker lock(&state.mutex);
            state.requests.append(request);
            for (auto it = state.routes.crbegin(); it != state.routes.crend(); ++it) {
                if (it->method == request.method && it->path == request.path) {
                    handler = it->handler;
                    break;
                }
            }
        }
        reply = handler ? handler(request) : HttpReply::Text(404, "no route");
        // With this as the context, the timer is dropped if the connection goes first.
        QTimer::singleShot(reply.delayMs, this, [this] { SendOrHold(); });
    }

    void SendOrHold()
    {
        if (!reply.hold.isEmpty()) {
            QMutexLocker lock(&state.mutex);
            // The test for a released name and the entry in held cannot miss a Release: either the
            // name is already in the set, or the pass that Release queues runs on this thread
            // after this method returns.
            if (!state.released.contains(reply.hold)) {
                state.waiting[reply.hold] += 1;
                state.held.append(this);
                holding = true;
                return;
            }
        }
        Send();
    }

    // Counted once, when the last byte has left and the server closed.
    void Finished()
    {
        // A dropped connection comes here twice, once from Send and once from the disconnected
        // signal that abort raises.
        if (counted)
            return;
        counted = true;
        QMutexLocker lock(&state.mutex);
        state.replied.append(request.path);
    }

    QByteArray Head(const QList<QPair<QByteArray, QByteArray>>& extra) const
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + ReasonPhrase(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        for (const auto& [name, value] : extra)
            head += name + ": " + value + "\r\n";
        head += "Connection: close\r\n\r\n";
        return head;
    }

    void Send()
    {
        using Mode = HttpReply::Mode;
        // ShortBody with 5 bytes and a declaredLength of 100 announces 100, so the client misses
        // 95 when the connection closes.
        const qint64 declared = reply.declaredLength >= 0 ? reply.declaredLength : reply.body.size();
        switch (reply.mode) {
        case Mode::Normal:
            socket->write(Head({{"Content-Length", QByteArray::number(reply.body.size())}}));
            socket->write(reply.body);
            sent = true;
            socket->disconnectFromHost();
            break;
        case Mode::ShortBody:
            socket->write(Head({{"Content-Length", QByteArray::number(declared)}}));
            socket->write(reply.body);
            sent = true;
            socket->disconnectFromHost();
            break;
        // sent stays false, so this reply is not counted even when the client gives up and
        // disconnects.
        case Mode::Stall:
            socket->write(Head({{"Content-Length", QByteArray::number(declared)}}));
            socket->write(reply.body);
            socket->flush();
            break;
        case Mode::NoLength:
            socket->write(Head({}));
            socket->write(reply.body);
            sent = true;
            socket->disconnectFromHost();
            break;
        case Mode::Drop:
            sent = true;
            // Counted before the close, so a client that sees the connection end finds ReplyCount
            // already raised.
            Finished();
            socket->abort();
            break;
        case Mode::Chunked:
            socket->write(Head({{"Transfer-Encoding", "chunked"}}));
            SendChunk(0);
            break;
        }
    }

    // Writes one chunk and schedules the next. A body of 10 bytes in chunks of 4 goes out from
    // offsets 0, 4 and 8 with sizes 4, 4 and 2; offset 10 writes the end marker.
    void SendChunk(qint64 offset)
    {
        // A size of 0 would never move the offset forward.
        const int size = std::max(1, reply.chunkSize);
        if (offset >= reply.body.size()) {
            socket->write("0\r\n\r\n");
            sent = true;
            socket->disconnectFromHost();
            return;
        }
        const QByteArray chunk = reply.body.mid(offset, size);
        // Chunk sizes are hexadecimal: 700 bytes are announced as "2bc".
        socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        socket->flush();
        QTimer::singleShot(reply.chunkDelayMs, this, [this, next = offset + chunk.size()] { SendChunk(next); });
    }

    QTcpSocket* socket;
    ServerState& state;
    QByteArray buffer;
    qint64 headerEnd = -1;
    qint64 contentLength = 0;
    bool answered = false;
    bool holding = false; // the reply waits for its hold name
    bool sent = false;    // the whole reply is written; closing follows
    bool counted = false;
    HttpRequest request;
    HttpReply reply;
};

class HttpServerCore {
public:
    ServerState state;
    QThread thread;
    QTcpServer* server = nullptr; // owned by the server thread
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0;

    ~HttpServerCore()
    {
        if (thread.isRunning()) {
            // Held replies go out first: a test that failed before releasing
            // them still ends with every client answered.
            QMetaObject::invokeMethod(
                server, [this] { ReleaseHeld(true); }, Qt::BlockingQueuedConnection);
            // The server and its child sockets must be deleted on the thread they live on. The
            // call blocks because the dying Connections still use state.
            QMetaObject::invokeMethod(
                server,
                [this] {
                    delete server;
                    server = nullptr;
                },
                Qt::BlockingQueuedConnection);
            thread.quit();
            thread.wait();
        }
    }

    // Server thread: sends the held replies whose name is released (all when
    // stopping).
    void ReleaseHeld(bool stopping)
    {
        const QList<QPointer<Connection>> held = state.held;
        QList<QPointer<Connection>> still;
        // A null pointer is a client that has left; it drops out of the list here.
        for (const QPointer<Connection>& connection : held)
            if (connection && !connection->ReleaseHeld(stopping))
                still.append(connection);
        state.held = still;
    }

    // The name stays in the set, so later replies under it are not held. The sending is queued, so
    // this returns before the replies are out and can be called from a handler.
    void Release(const QString& hold)
    {
        {
            QMutexLocker lock(&state.mutex);
            state.released.insert(hold);
        }
        // Before Start there is nothing to wake; recording the name is enough.
        if (server)
            QMetaObject::invokeMethod(
                server, [this] { ReleaseHeld(false); }, Qt::QueuedConnection);
    }

    bool Start(const QHostAddress& host, quint16 wanted)
    {
        address = host;
        thread.setObjectName("TestKitHttpServer");
        thread.start();
        // No object lives on the new thread yet, so this one is moved there to give invokeMethod a
        // target.
        QObject anchor;
        anchor.moveToThread(&thread);
        bool ok = false;
        QMetaObject::invokeMethod(
            &anchor,
            [this, &ok, wanted] {
                server = new QTcpServer;
                QObject::connect(server, &QTcpServer::newConnection, server, [this] {
                    // One signal can stand for several pending connections.
                    while (QTcpSocket* socket = server->nextPendingConnection()) {
                        socket->setParent(server);
                        new Connection(socket, state);
                    }
                });
                ok = server->listen(address, wanted);
                // With wanted 0 this is the port the system picked.
                port = server->serverPort();
            },
            Qt::BlockingQueuedConnection);
        // Only the thread an object lives on may move it away, so the anchor is detached there
        // before it is destroyed here.
        QMetaObject::invokeMethod(
            &anchor, [&anchor] { anchor.moveToThread(nullptr); }, Qt::BlockingQueuedConnection);
        return ok;
    }
};

HttpServer::HttpServer()
    : core(std::make_unique<HttpServerCore>())
{
}

HttpServer::~HttpServer() = default;

bool HttpServer::Start()
{
    return core->Start(QHostAddress(QHostAddress::LocalHost), 0);
}

bool HttpServer::Start(const QHostAddress& address, quint16 port)
{
    return core->Start(address, port);
}

quint16 HttpServer::Port() const
{
    return core->port;
}

QString HttpServer::Url(const QString& path) const
{
    // The path is filled in last, so a "%20" in it is not taken for a place marker.
    return QString("http://%1:%2%3").arg(core->address.toString()).arg(core->port).arg(path);
}

void HttpServer::Route(const QByteArray& method, const QString& path, const HttpReply& reply)
{
    // The reply is copied, so later changes to the caller's object have no effect.
    Route(method, path, [reply](const HttpRequest&) { return reply; });
}

void HttpServer::Route(const QByteArray& method, const QString& path, const HttpHandler& handler)
{
    QMutexLocker lock(&core->state.mutex);
    core->state.routes.append({method, path, handler});
}

QList<HttpRequest> HttpServer::Requests() const
{
    QMutexLocker lock(&core->state.mutex);
    return core->state.requests;
}

// Counts requests of every method from their arrival, answered or not.
int HttpServer::RequestCount(const QString& path) const
{
    QMutexLocker lock(&core->state.mutex);
    int count = 0;
    for (const auto& request : core->state.requests)
        count += request.path == path ? 1 : 0;
    return count;
}

int HttpServer::ReplyCount(const QString& path) const
{
    QMutexLocker lock(&core->state.mutex);
    return core->state.replied.count(path);
}

int HttpServer::HeldCount(const QString& hold) const
{
    QMutexLocker lock(&core->state.mutex);
    // A name never held gives 0.
    return core->state.waiting.value(hold);
}

void HttpServer::Release(const QString& hold)
{
    core->Release(hold);
}

} // namespace TestKit
