// The reader of the local RPC servers over real loopback sockets: what a
// local process that holds connections open can and cannot do to it.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <Utils/RequestReader.h>

#include "Main/LogCapture.h"
#include "Support/Wait.h"

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// A local process that holds `count` connections open without a word and
// opens a new one for each the server closes.
class Holder : public QObject {
public:
    Holder(quint16 port, int count) : port(port)
    {
        for (int i = 0; i < count; ++i)
            Open();
    }
    ~Holder() override
    {
        stopping = true;
        qDeleteAll(findChildren<QTcpSocket*>());
    }

    int renewed = 0;

private:
    void Open()
    {
        auto* socket = new QTcpSocket(this);
        connect(socket, &QAbstractSocket::stateChanged, this, [this, socket](QAbstractSocket::SocketState state) {
            if (state != QAbstractSocket::UnconnectedState || stopping)
                return;
            socket->disconnect(this);
            socket->deleteLater();
            ++renewed;
            Open();
        });
        socket->connectToHost(QHostAddress::LocalHost, port);
    }

    quint16 port;
    bool stopping = false;
};

// A server whose requests are lines: "<text>\n" is answered "answer:<text>"
// and closed, except "hold", which is kept unanswered (as a request whose
// answer takes long). Every buffer the reader scans is recorded.
class RequestReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        new RequestReader(
            &server, "TestServer", [this] { return bounds; },
            [this](const QByteArray& buffer, QByteArray& body) {
                scanned << buffer;
                if (!buffer.endsWith('\n'))
                    return RequestReader::Scan::NeedMore;
                body = buffer.chopped(1);
                return RequestReader::Scan::Complete;
            },
            [this](const QByteArray& body, QTcpSocket* socket) {
                if (body == "hold") {
                    held << socket;
                    return;
                }
                socket->write("answer:" + body);
                socket->disconnectFromHost();
            });
    }

    std::unique_ptr<QTcpSocket> Connect()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, server.serverPort());
        EXPECT_TRUE(socket->waitForConnected(2000));
        return socket;
    }
    // Sends `request` on `socket` and waits for the answer until the server closes.
    QByteArray Answer(QTcpSocket& socket, const QByteArray& request, std::chrono::milliseconds within = 5s)
    {
        QByteArray reply;
        socket.write(request);
        TestKit::WaitFor(
            [&] {
                reply += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            within);
        return reply;
    }
    int Accepted() const { return server.findChildren<QTcpSocket*>().size(); }
    bool Scanned(const QByteArray& buffer) const { return scanned.contains(buffer); }
    static bool Closed(QTcpSocket& socket)
    {
        socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }

    QTcpServer server;
    RequestReader::Bounds bounds;
    QList<QByteArray> scanned;
    QList<QPointer<QTcpSocket>> held;
};

// 40 connections held open and renewed as soon as the server closes one:
// a request still gets its answer at once.
TEST_F(RequestReaderTest, HeldAndRenewedConnectionsDoNotKeepARequestFromItsAnswer)
{
    ASSERT_EQ(bounds.maxConnections, 32);
    Holder holder(server.serverPort(), 40);
    ASSERT_TRUE(TestKit::WaitFor([&] { return holder.renewed >= 40; }));

    QTcpSocket good;
    good.connectToHost(QHostAddress::LocalHost, server.serverPort());
    EXPECT_EQ(Answer(good, "status\n", 2s), "answer:status");
}

// Beyond the cap the connection silent longest makes room: those waiting
// for their request go first, however long an answered one has been quiet.
TEST_F(RequestReaderTest, ANewConnectionClosesTheOneSilentLongest)
{
    bounds.maxConnections = 3;
    bounds.deadline = 20s;
    bounds.firstByteDeadline = 20s;
    TestKit::LogCapture log;

    auto answering = Connect();
    answering->write("hold\n");
    ASSERT_TRUE(TestKit::WaitFor([&] { return held.size() == 1; }));
    auto spoke = Connect();
    auto silent = Connect();
    ASSERT_TRUE(TestKit::WaitFor([&] { return Accepted() == 3; }));
    spoke->write("par");
    ASSERT_TRUE(TestKit::WaitFor([&] { return Scanned("par"); }));

    auto fresh = Connect();
    ASSERT_TRUE(TestKit::WaitFor([&] { return Closed(*silent); }));
    EXPECT_EQ(Answer(*fresh, "fresh\n"), "answer:fresh");
    EXPECT_EQ(spoke->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(answering->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(Answer(*spoke, "t\n"), "answer:part");
    EXPECT_EQ(log.LinesStartingWith("TestServer silent_connection_closed").size(), 1u);
}

// A connection that sends nothing is closed after the first-byte deadline;
// one that has begun its request keeps its place until the request deadline.
TEST_F(RequestReaderTest, ASilentConnectionIsClosedAfterTheFirstByteDeadline)
{
    bounds.deadline = 20s;
    bounds.firstByteDeadline = 100ms;
    TestKit::LogCapture log;

    auto silent = Connect();
    auto talker = Connect();
    talker->write("ta");
    ASSERT_TRUE(TestKit::WaitFor([&] { return Closed(*silent); }));
    EXPECT_EQ(talker->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(Answer(*talker, "lk\n"), "answer:talk");
    EXPECT_EQ(log.LinesStartingWith("TestServer first_byte_deadline_passed").size(), 1u);
}

} // namespace
