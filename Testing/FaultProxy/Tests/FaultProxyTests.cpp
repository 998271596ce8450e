/*
 * Runs the proxy between a raw socket client and a small local HTTP server and checks what each
 * side gets to see. Ask sends one request and collects bytes until the proxy closes, so that cut
 * and stalled replies can be compared byte by byte. The fixture gives each test a fresh server and
 * proxy without rules; tests add rules and then compare the reply with the proxy's records or the
 * server's request count.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "FaultProxy.h"
#include "HttpServer.h"

using TestKit::FaultProxy;
using TestKit::HttpReply;
using TestKit::HttpServer;
using Fault = TestKit::FaultProxy::Fault;

namespace {

// connected with empty bytes means that the connection was made and then closed without an answer.
struct Raw {
    bool connected = false;
    QByteArray bytes; // all that came before the proxy closed
};

// One request in plain system calls, read until the other end closes (at
// most 10 s, so a proxy that never closes fails instead of hanging).
Raw Ask(const QString& endpoint, const QByteArray& request)
{
    Raw raw;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(endpoint.section(':', -1).toUInt()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return raw;
    }
    raw.connected = true;
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    (void)::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    char buffer[4096];
    // A close, a reset and the timeout end the loop alike, with what came before kept.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        raw.bytes.append(buffer, int(got));
    ::close(fd);
    return raw;
}

QByteArray Post(const QByteArray& body)
{
    // Asks for keep-alive on purpose, so that a "close" seen by the server must come from the
    // proxy.
    return "POST /echo?x=1 HTTP/1.1\r\nHost: h\r\nConnection: keep-alive\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

class FaultProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Started first, as the proxy takes the server's URL when it is built.
        ASSERT_TRUE(server.Start());
        server.Route("POST", "/echo", [](const TestKit::HttpRequest& request) {
            // Echoes the body and the Connection header, which lets a test read from the reply
            // what reached the server.
            return HttpReply::Text(200, "got " + request.body + " " + request.headers.value("connection"));
        });
        proxy = std::make_unique<FaultProxy>(server.Url());
        ASSERT_TRUE(proxy->Start());
    }

    HttpServer server;
    // Declared after the server and so destroyed before it: the proxy's thread ends while the
    // server still exists.
    std::unique_ptr<FaultProxy> proxy;
};

} // namespace

TEST_F(FaultProxyTest, PassesOneRequestWithConnectionClose)
{
    const Raw raw = Ask(proxy->Endpoint(), Post("hello"));
    ASSERT_TRUE(raw.connected);
    EXPECT_TRUE(raw.bytes.startsWith("HTTP/1.1 200")) << raw.bytes.constData();
    EXPECT_TRUE(raw.bytes.endsWith("got hello close")) << raw.bytes.constData();
    EXPECT_EQ(proxy->FirstLines(), QList<QByteArray>{"POST /echo?x=1"});
    EXPECT_EQ(proxy->Count(Fault::None), 1);
}

TEST_F(FaultProxyTest, CutsTheReplyAtItsOffset)
{
    // Fetched without rules as the pattern for the cuts, which works as long as the server answers
    // the same request with the same bytes.
    const Raw whole = Ask(proxy->Endpoint(), Post("abc"));
    const qsizetype headSize = whole.bytes.indexOf("\r\n\r\n") + 4;
    // A missing blank line would give -1 + 4 = 3 and fail here.
    ASSERT_GT(headSize, 20);
    // Nothing at all, just "HTTP/1.1 200", and two bytes into the body.
    for (const qint64 offset : {qint64(0), qint64(12), qint64(headSize + 2)}) {
        // The first rule that fires wins, so the rule of the previous round would hide the new
        // one.
        proxy->ClearRules();
        proxy->AddRule(FaultProxy::Rule::Of(Fault::CutReply, "POST", "/echo", offset));
        const Raw raw = Ask(proxy->Endpoint(), Post("abc"));
        EXPECT_EQ(raw.bytes, whole.bytes.left(offset)) << offset;
    }
    // The counts outlive ClearRules, so the three rounds add up.
    EXPECT_EQ(proxy->Count(Fault::CutReply), 3);
}

// Only the nth matching request is broken; the others pass.
TEST_F(FaultProxyTest, CountedRuleBreaksOnlyTheNthMatch)
{
    // Matches through the query, as the target is "/echo?x=1".
    FaultProxy::Rule second = FaultProxy::Rule::Of(Fault::Status500Before, "", "x=1");
    second.nth = 2;
    proxy->AddRule(second);
    QList<bool> failed;
    for (int i = 0; i < 3; ++i)
        failed.append(Ask(proxy->Endpoint(), Post("n")).bytes.startsWith("HTTP/1.1 500"));
    EXPECT_EQ(failed, (QList<bool>{false, true, false}));
    // The second request was answered by the proxy, so the server saw the first and the third.
    EXPECT_EQ(server.RequestCount("/echo"), 2);
}

// Early and late 500s look the same to the client; only the late one reached
// the server. A cut request never reaches it whole.
TEST_F(FaultProxyTest, FiveHundredsAndCutRequest)
{
    struct Case {
        Fault fault;
        int serverSaw;
        bool answered;
    };
    const Case cases[] = {
        {Fault::Status500Before, 0, true},
        {Fault::Status500After, 1, true},
        {Fault::CutRequest, 0, false},
    };
    // The server's count runs on through the cases, so each is judged by its increase.
    int before = 0;
    for (const Case& c : cases) {
        proxy->ClearRules();
        // Matters for the cut alone: the request line takes 25 bytes with its line end, so 30
        // stops right after "Host:".
        proxy->AddRule(FaultProxy::Rule::Of(c.fault, "", "", 30));
        const Raw raw = Ask(proxy->Endpoint(), Post(QByteArray(2000, 'b')));
        if (c.answered) {
            EXPECT_TRUE(raw.bytes.startsWith("HTTP/1.1 500 Internal Server Error")) << TestKit::FaultName(c.fault);
            EXPECT_TRUE(raw.bytes.contains("<Code>InternalError</Code>")) << TestKit::FaultName(c.fault);
        } else {
            EXPECT_TRUE(raw.bytes.isEmpty()) << TestKit::FaultName(c.fault);
        }
        // The server counts a request once it is read whole.
        EXPECT_EQ(server.RequestCount("/echo") - before, c.serverSaw) << TestKit::FaultName(c.fault);
        before = server.RequestCount("/echo");
        EXPECT_EQ(proxy->Count(c.fault), 1);
    }
}

TEST_F(FaultProxyTest, DownRefusesUntilUp)
{
    proxy->SetDown(true);
    // Only the bytes are checked, since a connect may succeed before the proxy closes it.
    const Raw refused = Ask(proxy->Endpoint(), Post("a"));
    EXPECT_TRUE(refused.bytes.isEmpty());
    EXPECT_EQ(proxy->Refused(), 1);
    EXPECT_EQ(server.RequestCount("/echo"), 0);
    proxy->SetDown(false);
    EXPECT_TRUE(Ask(proxy->Endpoint(), Post("a")).bytes.startsWith("HTTP/1.1 200"));
    // Still 1: the request let through is not counted as refused.
    EXPECT_EQ(proxy->Refused(), 1);
}

TEST_F(FaultProxyTest, StallHoldsTheRestThenCloses)
{
    const Raw whole = Ask(proxy->Endpoint(), Post("s"));
    FaultProxy::Rule stall = FaultProxy::Rule::Of(Fault::Stall, "", "", 5);
    // Rule::Of has no parameter for the stall time, so it is set here.
    stall.stall = std::chrono::milliseconds(300);
    proxy->AddRule(stall);
    // Taken before the request is sent, so the measured time includes the whole hold; only a lower
    // bound is checked, as a busy machine may take longer.
    const auto start = std::chrono::steady_clock::now();
    const Raw raw = Ask(proxy->Endpoint(), Post("s"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    // The five bytes "HTTP/" arrive and the held rest does not follow.
    EXPECT_EQ(raw.bytes, whole.bytes.left(5));
}
