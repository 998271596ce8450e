// The reader of the local RPC servers over real loopback sockets: what a
// local process that holds connections open can and cannot do to it.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <Utils/LogRepeats.h>
#include <Utils/Logs.h>
#include <Utils/RequestReader.h>

#include "Main/LogCapture.h"
#include "Support/LoopbackClient.h"
#include "Support/OtherUser.h"
#include "Support/Wait.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/time.h>

namespace {

using namespace std::chrono_literals;

// A local process that holds `count` connections open without a word and
// opens a new one for each the server closes.
class Holder : public QObject {
public:
    Holder(quint16 port, int count)
        : port(port)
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
// answer takes long); one that begins with "!" is refused. Every buffer the
// reader scans is recorded.
class RequestReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        new RequestReader(
            &server, "TestServer", [this] { return bounds; },
            [this](const QByteArray& buffer, QByteArray& body) {
                scanned << buffer;
                if (buffer.startsWith('!'))
                    return RequestReader::Scan::Refused;
                if (!buffer.endsWith('\n'))
                    return RequestReader::Scan::NeedMore;
                body = buffer.chopped(1);
                return RequestReader::Scan::Complete;
            },
            [this](const QByteArray& body, QTcpSocket* socket) {
                handled << body;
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
    QList<QByteArray> handled;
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

// Another local user's whole request is closed unread: not a byte of it is
// scanned and the handler never runs. The same request from this user is
// answered.
TEST_F(RequestReaderTest, AnotherUsersConnectionIsClosedUnread)
{
    if (!TestKit::OtherUser::Available())
        GTEST_SKIP() << TestKit::OtherUser::SkipReason();
    TestKit::LogCapture log;
    const auto refused = [&] { return log.LinesStartingWith("TestServer peer_refused").size(); };

    const unsigned short port = server.serverPort();
    const pid_t child =
        TestKit::OtherUser::Start([port] { return TestKit::LoopbackClient::AskAndReadToEnd(port, "status\n"); });
    ASSERT_TRUE(TestKit::WaitFor([&] { return refused() > 0 || !handled.isEmpty(); }));
    EXPECT_EQ(TestKit::OtherUser::Wait(child), 0) << "0: closed without a reply, 1: answered";
    EXPECT_TRUE(scanned.isEmpty());
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_EQ(refused(), 1u);

    auto own = Connect();
    EXPECT_EQ(Answer(*own, "status\n"), "answer:status");
    EXPECT_EQ(handled, QList<QByteArray>{"status"});
}

// A flood from one local process, on a thread of the test: `count`
// connections made as fast as they go, each given to `use` (which closes it
// or keeps it), counted in `made`.
class Flood {
public:
    template <typename Use>
    Flood(unsigned short port, int count, Use use)
        : thread([this, port, count, use] {
            for (int i = 0; i < count && !stop; ++i) {
                const int fd = TestKit::LoopbackClient::Connect(port);
                if (fd >= 0)
                    use(fd);
                ++made;
            }
            done = true;
        })
    {
    }
    ~Flood()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> made{0};
    std::atomic<bool> done{false};

private:
    std::atomic<bool> stop{false};
    std::thread thread;
};

// The lines of one kind: those written, the repeats their count lines name,
// and the bytes of the whole log.
struct Kind {
    size_t written = 0;
    long plain = 0;   // written lines that are no count
    long counted = 0; // repeats named by the count lines
    size_t bytes = 0;
    long Occurrences() const { return plain + counted; }
};
Kind LinesOf(const TestKit::LogCapture& log, const std::string& prefix)
{
    static const QRegularExpression count(QStringLiteral("（重复 (\\d+) 次）$"));
    Kind kind;
    for (const std::string& line : log.LinesStartingWith(prefix)) {
        ++kind.written;
        const auto match = count.match(QString::fromStdString(line));
        if (match.hasMatch())
            kind.counted += match.captured(1).toLong();
        else
            ++kind.plain;
    }
    for (const std::string& line : log.Lines())
        kind.bytes += line.size();
    return kind;
}

class RequestReaderFloodTest : public RequestReaderTest {
protected:
    void SetUp() override
    {
        RequestReaderTest::SetUp();
        saved = Logs::Bounds::Get();
        Logs::Bounds shorter = saved;
        shorter.repeatWindow = 300ms;
        Logs::Bounds::Set(shorter);
    }
    void TearDown() override { Logs::Bounds::Set(saved); }

    // While `flood` runs, a request of this process (from a thread of its
    // own, as a peer that writes its request at once) is answered within a
    // second, again and again.
    void AnsweredDuring(const Flood& flood)
    {
        struct Probe {
            QByteArray reply;
            qint64 ms = 0;
            int made = 0;
        };
        std::vector<Probe> probes;
        std::atomic<bool> probing{true};
        std::thread prober([&] {
            const unsigned short port = server.serverPort();
            while (!flood.done || probes.size() < 3) {
                Probe probe;
                probe.made = flood.made;
                QElapsedTimer clock;
                clock.start();
                const int fd = TestKit::LoopbackClient::Connect(port);
                if (fd >= 0) {
                    timeval limit{3, 0};
                    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
                    (void)!::write(fd, "probe\n", 6);
                    char buffer[64];
                    for (ssize_t got; (got = ::read(fd, buffer, sizeof(buffer))) > 0;)
                        probe.reply.append(buffer, static_cast<int>(got));
                    ::close(fd);
                }
                probe.ms = clock.elapsed();
                probes.push_back(probe);
            }
            probing = false;
        });
        TestKit::WaitFor([&] { return !probing; }, 60s);
        prober.join();
        EXPECT_GE(probes.size(), 3u);
        for (const Probe& probe : probes) {
            EXPECT_EQ(probe.reply, "answer:probe") << "after " << probe.made << " connections";
            EXPECT_LT(probe.ms, 1000) << "after " << probe.made << " connections";
        }
    }

    Logs::Bounds saved;
};

// Thousands of silent connections, 200 of them held open at a time, from one
// local process: requests of the user's own process are still answered within
// a second, and the connections the server closes leave a few counted lines
// in the log, not one line each.
TEST_F(RequestReaderFloodTest, AConnectFloodCostsAFewCountedLines)
{
    TestKit::LogCapture log;
    std::deque<int> kept;
    {
        Flood flood(server.serverPort(), 3000, [&kept](int fd) {
            kept.push_back(fd);
            if (kept.size() > 200) {
                ::close(kept.front());
                kept.pop_front();
            }
        });
        AnsweredDuring(flood);
    }
    for (const int fd : kept)
        ::close(fd);
    // Evicted, refused once closed by the peer, or closed at the first-byte
    // deadline: each in the log, written or counted. The counts of the last
    // windows come when those windows end.
    const auto closed = [&] { return LinesOf(log, "TestServer "); };
    ASSERT_TRUE(TestKit::WaitFor([&] { return closed().Occurrences() >= 2500; }))
        << closed().written << " lines, " << closed().counted << " counted";
    EXPECT_LT(closed().written, 100u);
    EXPECT_LT(closed().bytes, 32u * 1024);
}

// Thousands of requests refused one after the other: each is in the log,
// written or counted, and the log holds a few lines for them.
TEST_F(RequestReaderFloodTest, ARefusedRequestFloodIsCounted)
{
    TestKit::LogCapture log;
    constexpr int kRequests = 3000;
    {
        Flood flood(server.serverPort(), kRequests, [](int fd) {
            (void)!::write(fd, "!bad\n", 5);
            TestKit::LoopbackClient::ReadToEnd(fd);
            ::close(fd);
        });
        AnsweredDuring(flood);
    }
    const auto refused = [&] { return LinesOf(log, "TestServer request_refused"); };
    ASSERT_TRUE(TestKit::WaitFor([&] { return refused().Occurrences() >= kRequests; }))
        << refused().written << " lines, " << refused().counted << " counted";
    EXPECT_EQ(refused().Occurrences(), kRequests);
    EXPECT_LT(refused().written, 100u);
    EXPECT_LT(refused().bytes, 32u * 1024);
}

} // namespace
