#pragma once

#include "Utils/LogRepeats.h"
#include "Utils/UtilsExport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

// Serves only the processes of the server's own user: a connection whose
// peer socket the kernel does not name as this effective uid's is closed
// before a byte of it is read (LoopbackPeer).
// Reads one request per connection of a local server, within bounds that a
// hostile local process cannot stretch: a connection that sends no byte
// within `firstByteDeadline` is closed, and one whose request is not whole
// within `deadline` (counted from the connection, not restarted by each
// byte); at most `maxBytes` are buffered. At most `maxConnections` are open
// at once: a new one beyond them closes the connection that has been silent
// longest, preferring those still waiting for their request over those being
// answered, so connections held open cannot keep the server deaf. A socket
// stays open, and counts, until the handler closes it. A flood of connections
// costs little: one timer serves every deadline, the lines about closed
// connections are counted rather than written one by one (Logs::Repeats), and
// the listen backlog is widened so that a request behind a flood is not
// dropped by the kernel to wait for its retry.
class UTILS_EXPORT RequestReader : public QObject {
public:
    struct Bounds {
        int maxConnections = 32;
        std::chrono::milliseconds deadline{10000};
        std::chrono::milliseconds firstByteDeadline{2000};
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
    ~RequestReader() override;

private:
    struct Connection;

    void Accept();
    void Admit(QTcpSocket* socket, const Bounds& bounds);
    void Read(const std::shared_ptr<Connection>& connection);
    // Closes the connection that has been silent longest; false when none is open.
    bool Evict();
    void Forget(const QTcpSocket* socket);
    // Closes the connections past a deadline and sets the timer to the next one.
    void Sweep();
    void ArmSweep();
    void WidenBacklog();

    QTcpServer* server_;
    QString name_;
    BoundsSource bounds_;
    Scanner scanner_;
    Handler handler_;
    QElapsedTimer clock_;
    // The open connections, oldest first.
    std::vector<std::shared_ptr<Connection>> open_;
    QTimer* sweep_ = nullptr;
    bool backlogWidened_ = false;
    // One kind of line each: refused, evicted, past a deadline.
    Logs::Repeats refusedLines_;
    Logs::Repeats evictedLines_;
    Logs::Repeats lateLines_;
};
