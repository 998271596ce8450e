#include "Utils/RequestReader.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <glog/logging.h>

#include <memory>

namespace {

// Per connection: what has come so far and when it must be whole.
struct Pending {
    QByteArray buffer;
    QTimer* deadline = nullptr;
    bool whole = false;
};

} // namespace

RequestReader::RequestReader(QTcpServer* server, const QString& name, BoundsSource bounds, Scanner scanner,
                             Handler handler)
    : QObject(server), server_(server), name_(name), bounds_(std::move(bounds)), scanner_(std::move(scanner)),
      handler_(std::move(handler))
{
    connect(server_, &QTcpServer::newConnection, this, &RequestReader::Accept);
}

void RequestReader::Accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        const Bounds bounds = bounds_ ? bounds_() : Bounds();
        if (open_ >= bounds.maxConnections) {
            LOG(WARNING) << name_.toStdString() << " too_many_connections:" << open_ << " max:" << bounds.maxConnections;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open_;
        connect(socket, &QObject::destroyed, this, [this] { --open_; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);

        auto pending = std::make_shared<Pending>();
        pending->deadline = new QTimer(socket);
        pending->deadline->setSingleShot(true);
        const QString name = name_;
        connect(pending->deadline, &QTimer::timeout, socket, [socket, name, pending] {
            LOG(WARNING) << name.toStdString() << " request_deadline_passed bytes:" << pending->buffer.size();
            socket->abort();
        });
        pending->deadline->start(static_cast<int>(bounds.deadline.count()));
        const qint64 maxBytes = bounds.maxBytes;
        connect(
            socket, &QTcpSocket::readyRead, this,
            [this, socket, pending, maxBytes] {
                if (pending->whole) {
                    socket->readAll();
                    return;
                }
                pending->buffer.append(socket->readAll());
                QByteArray body;
                const Scan scan = scanner_(pending->buffer, body);
                if (scan == Scan::NeedMore && pending->buffer.size() <= maxBytes)
                    return;
                if (scan != Scan::Complete) {
                    LOG(WARNING) << name_.toStdString() << " request_refused bytes:" << pending->buffer.size();
                    pending->buffer.clear();
                    socket->abort();
                    return;
                }
                pending->whole = true;
                pending->deadline->stop();
                pending->buffer.clear();
                handler_(body, socket);
            },
            Qt::DirectConnection);
    }
}
