#include "Utils/RequestReader.h"

#include "Utils/LoopbackPeer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <glog/logging.h>

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kNever = std::numeric_limits<qint64>::max();

// Bytes the kernel holds for the socket that it has not been told of yet.
bool BytesWaiting(const QTcpSocket& socket)
{
    if (socket.bytesAvailable() > 0)
        return true;
    int waiting = 0;
    return ::ioctl(static_cast<int>(socket.socketDescriptor()), FIONREAD, &waiting) == 0 && waiting > 0;
}

} // namespace

// One open connection: what has come so far, when it was last heard and
// when its deadlines pass (clock_ times).
struct RequestReader::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    qint64 maxBytes = 0;
    qint64 lastHeard = 0;   // the last byte, or the connection
    qint64 firstByteBy = 0; // closed unless a byte came by then
    qint64 wholeBy = 0;     // closed unless the request is whole by then
    bool heard = false;     // any byte came
    bool whole = false;     // the request came and is being answered
    bool serving = false;   // inside the handler, which may still use the socket

    qint64 NextDeadline() const
    {
        if (whole)
            return kNever;
        return heard ? wholeBy : std::min(firstByteBy, wholeBy);
    }
};

RequestReader::RequestReader(QTcpServer* server, const QString& name, BoundsSource bounds, Scanner scanner,
                             Handler handler)
    : QObject(server)
    , server_(server)
    , name_(name)
    , bounds_(std::move(bounds))
    , scanner_(std::move(scanner))
    , handler_(std::move(handler))
    , sweep_(new QTimer(this))
{
    clock_.start();
    sweep_->setSingleShot(true);
    connect(sweep_, &QTimer::timeout, this, &RequestReader::Sweep);
    connect(server_, &QTcpServer::newConnection, this, &RequestReader::Accept);
    WidenBacklog();
}

RequestReader::~RequestReader() = default;

void RequestReader::WidenBacklog()
{
    if (backlogWidened_ || !server_->isListening())
        return;
    // The server's own backlog of 50 fills within a millisecond of a flood
    // while the thread is busy; a connection that then finds it full waits a
    // second for its retry. Listening again on Linux only widens it.
    backlogWidened_ = ::listen(static_cast<int>(server_->socketDescriptor()), SOMAXCONN) == 0;
}

void RequestReader::Accept()
{
    WidenBacklog();
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Only this user's own processes are served: another local user's
        // connection is closed unread, before it can take anyone's place.
        if (const auto own = LoopbackPeer::CheckOwnUser(*socket); !own) {
            refusedLines_.Log(google::GLOG_WARNING, name_.toStdString() + " peer_refused: " + own.error().toStdString(),
                              name_.toStdString() + " peer_refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const Bounds bounds = bounds_ ? bounds_() : Bounds();
        bool room = true;
        while (room && static_cast<int>(open_.size()) >= bounds.maxConnections)
            room = Evict();
        if (!room) {
            refusedLines_.Log(google::GLOG_WARNING,
                              name_.toStdString() + " too_many_connections:" + std::to_string(open_.size()) +
                                  " max:" + std::to_string(bounds.maxConnections),
                              name_.toStdString() + " too_many_connections");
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
    const qint64 now = clock_.elapsed();
    connection->socket = socket;
    connection->maxBytes = bounds.maxBytes;
    connection->lastHeard = now;
    // Peers that mean to ask send at once; one that only holds the
    // connection gives its place back soon.
    connection->firstByteBy = now + bounds.firstByteDeadline.count();
    connection->wholeBy = now + bounds.deadline.count();
    open_.push_back(connection);
    connect(socket, &QObject::destroyed, this, [this, socket] { Forget(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        Forget(socket);
        socket->deleteLater();
    });
    connect(
        socket, &QTcpSocket::readyRead, this, [this, connection] { Read(connection); }, Qt::DirectConnection);
    // One timer for all: moved only when this deadline comes before the one it waits for.
    const qint64 due = connection->NextDeadline() - now;
    if (!sweep_->isActive() || sweep_->remainingTime() > due)
        sweep_->start(static_cast<int>(std::max<qint64>(due, 0)));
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
        refusedLines_.Log(google::GLOG_WARNING,
                          name_.toStdString() + " request_refused bytes:" + std::to_string(connection->buffer.size()),
                          name_.toStdString() + " request_refused");
        connection->buffer.clear();
        socket->abort();
        return;
    }
    connection->whole = true;
    connection->buffer.clear();
    connection->serving = true;
    handler_(body, socket);
    connection->serving = false;
}

bool RequestReader::Evict()
{
    // Those still waiting for their request go first, the earliest last byte
    // first, on a tie the older connection. A handler that turns the event
    // loop keeps its socket, and so does a connection whose request already
    // waits in the kernel (accepted in the same batch as many others, it is
    // read only after them) unless every one is such.
    const auto goesBefore = [](const Connection& a, const Connection& b) {
        if (a.whole != b.whole)
            return !a.whole;
        return a.lastHeard < b.lastHeard;
    };
    auto victim = open_.end();
    auto fallback = open_.end();
    std::vector<const Connection*> waiting;
    for (;;) {
        victim = open_.end();
        for (auto it = open_.begin(); it != open_.end(); ++it) {
            if ((*it)->serving || std::find(waiting.begin(), waiting.end(), it->get()) != waiting.end())
                continue;
            if (victim == open_.end() || goesBefore(**it, **victim))
                victim = it;
        }
        if (victim == open_.end()) {
            victim = fallback;
            break;
        }
        const Connection& candidate = **victim;
        if (candidate.heard || candidate.whole || !BytesWaiting(*candidate.socket))
            break;
        if (fallback == open_.end())
            fallback = victim;
        waiting.push_back(victim->get());
    }
    if (victim == open_.end())
        return false;
    const std::shared_ptr<Connection> connection = *victim;
    open_.erase(victim);
    evictedLines_.Log(google::GLOG_WARNING,
                      name_.toStdString() + " silent_connection_closed silent_ms:" +
                          std::to_string(clock_.elapsed() - connection->lastHeard) +
                          " answering:" + std::to_string(connection->whole ? 1 : 0),
                      name_.toStdString() + " silent_connection_closed");
    connection->socket->abort();
    return true;
}

void RequestReader::Sweep()
{
    const qint64 now = clock_.elapsed();
    // Closing a socket forgets it: go over a copy.
    const std::vector<std::shared_ptr<Connection>> open = open_;
    for (const std::shared_ptr<Connection>& connection : open) {
        if (connection->whole || connection->serving)
            continue;
        if (now >= connection->wholeBy) {
            lateLines_.Log(google::GLOG_WARNING,
                           name_.toStdString() +
                               " request_deadline_passed bytes:" + std::to_string(connection->buffer.size()),
                           name_.toStdString() + " request_deadline_passed");
            connection->socket->abort();
        } else if (!connection->heard && now >= connection->firstByteBy && !BytesWaiting(*connection->socket)) {
            lateLines_.Log(google::GLOG_WARNING, name_.toStdString() + " first_byte_deadline_passed");
            connection->socket->abort();
        }
    }
    ArmSweep();
}

void RequestReader::ArmSweep()
{
    qint64 next = kNever;
    for (const std::shared_ptr<Connection>& connection : open_)
        next = std::min(next, connection->NextDeadline());
    if (next == kNever) {
        sweep_->stop(); // an idle server keeps no timer
        return;
    }
    // A request whose bytes wait in the kernel is looked at again a little later.
    sweep_->start(static_cast<int>(std::clamp<qint64>(next - clock_.elapsed(), 10, std::numeric_limits<int>::max())));
}

void RequestReader::Forget(const QTcpSocket* socket)
{
    open_.erase(std::remove_if(open_.begin(), open_.end(),
                               [socket](const std::shared_ptr<Connection>& c) { return c->socket == socket; }),
                open_.end());
    if (open_.empty())
        sweep_->stop();
}
