#include "Utils/RequestReader.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <glog/logging.h>

#include <algorithm>

// One open connection: what has come so far and when it was last heard.
struct RequestReader::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    QTimer* deadline = nullptr;
    qint64 maxBytes = 0;
    qint64 lastHeard = 0; // clock_ time of the last byte, or of the connection
    bool heard = false;   // any byte came
    bool whole = false;   // the request came and is being answered
    bool serving = false; // inside the handler, which may still use the socket
};

RequestReader::RequestReader(QTcpServer* server, const QString& name, BoundsSource bounds, Scanner scanner,
                             Handler handler)
    : QObject(server), server_(server), name_(name), bounds_(std::move(bounds)), scanner_(std::move(scanner)),
      handler_(std::move(handler))
{
    clock_.start();
    connect(server_, &QTcpServer::newConnection, this, &RequestReader::Accept);
}

RequestReader::~RequestReader() = default;

void RequestReader::Accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        const Bounds bounds = bounds_ ? bounds_() : Bounds();
        bool room = true;
        while (room && static_cast<int>(open_.size()) >= bounds.maxConnections)
            room = Evict();
        if (!room) {
            LOG(WARNING) << name_.toStdString() << " too_many_connections:" << open_.size()
                         << " max:" << bounds.maxConnections;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Admit(socket, bounds);
    }
}

void RequestReader::Admit(QTcpSocket* socket, const Bounds& bounds)
{
    auto connection = std::make_shared<Connection>();
    connection->socket = socket;
    connection->maxBytes = bounds.maxBytes;
    connection->lastHeard = clock_.elapsed();
    open_.push_back(connection);
    connect(socket, &QObject::destroyed, this, [this, socket] { Forget(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Forget(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);

    const std::string name = name_.toStdString();
    connection->deadline = new QTimer(socket);
    connection->deadline->setSingleShot(true);
    connect(connection->deadline, &QTimer::timeout, socket, [socket, name, connection] {
        LOG(WARNING) << name << " request_deadline_passed bytes:" << connection->buffer.size();
        socket->abort();
    });
    connection->deadline->start(static_cast<int>(bounds.deadline.count()));
    // Peers that mean to ask send at once; one that only holds the
    // connection gives its place back soon.
    QTimer::singleShot(static_cast<int>(bounds.firstByteDeadline.count()), socket, [socket, name, connection] {
        if (connection->heard)
            return;
        LOG(WARNING) << name << " first_byte_deadline_passed";
        socket->abort();
    });
    connect(
        socket, &QTcpSocket::readyRead, this, [this, connection] { Read(connection); }, Qt::DirectConnection);
}

void RequestReader::Read(const std::shared_ptr<Connection>& connection)
{
    QTcpSocket* socket = connection->socket;
    const QByteArray bytes = socket->readAll();
    if (connection->whole || bytes.isEmpty())
        return;
    connection->heard = true;
    connection->lastHeard = clock_.elapsed();
    connection->buffer.append(bytes);
    QByteArray body;
    const Scan scan = scanner_(connection->buffer, body);
    if (scan == Scan::NeedMore && connection->buffer.size() <= connection->maxBytes)
        return;
    if (scan != Scan::Complete) {
        LOG(WARNING) << name_.toStdString() << " request_refused bytes:" << connection->buffer.size();
        connection->buffer.clear();
        socket->abort();
        return;
    }
    connection->whole = true;
    connection->deadline->stop();
    connection->buffer.clear();
    connection->serving = true;
    handler_(body, socket);
    connection->serving = false;
}

bool RequestReader::Evict()
{
    // Those still waiting for their request go first, the earliest last byte
    // first, on a tie the older connection. A handler that turns the event
    // loop keeps its socket.
    const auto goesBefore = [](const Connection& a, const Connection& b) {
        if (a.whole != b.whole)
            return !a.whole;
        return a.lastHeard < b.lastHeard;
    };
    auto victim = open_.end();
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (!(*it)->serving && (victim == open_.end() || goesBefore(**it, **victim)))
            victim = it;
    }
    if (victim == open_.end())
        return false;
    const std::shared_ptr<Connection> connection = *victim;
    open_.erase(victim);
    LOG(WARNING) << name_.toStdString() << " silent_connection_closed silent_ms:"
                 << clock_.elapsed() - connection->lastHeard << " answering:" << connection->whole;
    connection->socket->abort();
    return true;
}

void RequestReader::Forget(const QTcpSocket* socket)
{
    open_.erase(std::remove_if(open_.begin(), open_.end(),
                               [socket](const std::shared_ptr<Connection>& c) { return c->socket == socket; }),
                open_.end());
}
