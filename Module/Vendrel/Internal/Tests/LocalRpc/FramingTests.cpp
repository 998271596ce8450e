// The request framing over a real loopback socket.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QJsonObject>
#include <QTcpSocket>

#include "Common/VendrelTiming.h"
#include "RpcTestKit.h"

namespace {

using namespace VendrelTest;

// Nine bytes long, so its frame is 0000000009 followed by the body, 19 bytes in all. The split
// positions used below are counted from that.
const QByteArray kTokenRequest = R"({"cmd":5})";
// Compared byte for byte: no head in front, compact JSON, and the keys in the sorted order that
// QJsonObject writes.
const QByteArray kTokenReply = R"({"data":{"token":""},"message":"get token success","ok":true,"status":true})";

struct FramingCase {
    const char* name;
    QList<QByteArray> segments;
    // Expected reply bytes; empty: closed without a reply.
    QByteArray reply;
    // When set, reply is ignored and only the shape of the answer is checked: ok is false, error
    // is not empty, and there is no third field. The wording of the parser's message is left open.
    bool parseError = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const FramingCase& item, std::ostream* out)
{
    *out << item.name;
}

class Framing : public RpcTest, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(Framing, AnswersOrClosesAsFramed)
{
    const auto& param = GetParam();
    const auto exchange = Exchange(port, param.segments);
    // Holds for each case: the server hangs up after an answer as well as when it gives none.
    EXPECT_TRUE(exchange.closedByServer);
    if (param.parseError) {
        const auto reply = ParseObject(exchange.reply);
        EXPECT_EQ(reply.value("ok"), QJsonValue(false));
        EXPECT_FALSE(reply.value("error").toString().isEmpty());
        EXPECT_EQ(reply.size(), 2);
    } else {
        EXPECT_EQ(exchange.reply.toStdString(), param.reply.toStdString());
    }
    // Closed connections do not linger.
    EXPECT_TRUE(WaitFor([this] { return OpenSockets() == 0; }));
}

QByteArray Head(const char* text)
{
    return QByteArray(text);
}

// With the 19-byte token frame, a cut at 4 falls inside the head, at 9 one byte before its end,
// and at 14 four bytes into the body. TwoInOneWrite expects one reply, so the second request on a
// connection goes unanswered. Oversized announces 1048577 bytes, one more than 1024 * 1024, but
// sends only 64.
INSTANTIATE_TEST_SUITE_P(
    LocalRpc, Framing,
    ::testing::Values(
        FramingCase{"Whole", {Frame(kTokenRequest)}, kTokenReply},
        FramingCase{"HeadSplit", {Frame(kTokenRequest).left(4), Frame(kTokenRequest).mid(4)}, kTokenReply},
        FramingCase{"ShortFirstRead", {Frame(kTokenRequest).left(9), Frame(kTokenRequest).mid(9)}, kTokenReply},
        FramingCase{"BodySplit", {Frame(kTokenRequest).left(14), Frame(kTokenRequest).mid(14)}, kTokenReply},
        FramingCase{"TwoInOneWrite", {Frame(kTokenRequest) + Frame(R"({"cmd":1})")}, kTokenReply},
        FramingCase{"Oversized", {Head("0001048577") + QByteArray(64, 'x')}, {}},
        FramingCase{"Negative", {Head("-000000005") + QByteArray("{}")}, {}},
        FramingCase{"NonNumericHead", {Head("abcdefghij") + kTokenRequest}, {}, true},
        FramingCase{"NotJson", {Frame("{cmd:5")}, {}, true},
        FramingCase{"UnknownCommand", {Frame(R"({"cmd":9})")}, R"({"error":"Unknow cmd","ok":false})"},
        FramingCase{"MissingCommand", {Frame(R"({"x":1})")}, R"({"error":"Unknow cmd","ok":false})"},
        FramingCase{"NotAnObject", {Frame("[5]")}, R"({"error":"Unknow cmd","ok":false})"},
        FramingCase{"HeadOnlyThenSilence", {Head("000000000")}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RpcTest, CommandOneCarriesTheHead)
{
    const auto exchange = Exchange(port, {Frame(R"({"cmd":1})")});
    // Stops here on a short reply, since the head and the body are cut out at byte 10 below.
    ASSERT_GE(exchange.reply.size(), 10);
    const QByteArray json = exchange.reply.mid(10);
    // The expected head is worked out from the body received: the 41 bytes of JSON below give
    // 0000000041.
    EXPECT_EQ(exchange.reply.left(10), QByteArray::number(json.size()).rightJustified(10, '0'));
    EXPECT_EQ(json.toStdString(), R"({"is_login":false,"ok":true,"user_id":-1})");
}

TEST_F(RpcTest, PartialBodyIsAnsweredOnlyWhenWhole)
{
    // A deadline no pause below comes near, however loaded the machine.
    auto timing = VendrelTiming::Get();
    // The fixture's 300 ms is only twice the pause below, which a slow machine could use up. Set
    // before connecting, so that this connection is made under the longer deadline.
    timing.rpcRequestDeadline = std::chrono::seconds(60);
    VendrelTiming::Set(timing);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(WaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    const QByteArray frame = Frame(kTokenRequest);
    // Thirteen bytes are the whole head and three of the nine body bytes, so the server knows the
    // length but lacks six bytes.
    socket.write(frame.left(13));
    socket.flush();
    // Paces the client, so the server reads the partial frame on its own. An
    // answer to it would come before the one reply checked below.
    WaitFor([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
    socket.write(frame.mid(13));
    QByteArray reply;
    // The reply may arrive in pieces, so each poll appends what is there. The read after the wait
    // collects bytes that came in together with the disconnect.
    ASSERT_TRUE(WaitFor([&] {
        reply += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }));
    reply += socket.readAll();
    EXPECT_EQ(reply.toStdString(), kTokenReply.toStdString());
}

TEST_F(RpcTest, IdleConnectionIsClosedAndReleased)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(WaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    // Waits until the server itself holds the connection. Otherwise the final check for zero
    // sockets could pass on a connection that was never accepted.
    ASSERT_TRUE(WaitFor([this] { return OpenSockets() == 1; }));
    // Nothing sent: closed after the idle timeout, without a reply.
    EXPECT_TRUE(WaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(socket.readAll(), QByteArray());
    EXPECT_TRUE(WaitFor([this] { return OpenSockets() == 0; }));
}

} // namespace
