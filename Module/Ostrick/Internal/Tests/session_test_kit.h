#pragma once
// Shared helpers of the session tests: this process's own loopback address
// with the fake service on port 8080 and its HTTP-JSON binding on 18080, the
// endpoint files on a second HTTP server, shortened timing with a count of
// the retry pauses, and a login helper.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include <QByteArray>
#include <QList>
#include <QString>

#include "FakeOstrick/Server.h"
#include "HttpServer.h"
#include "Main/LogCapture.h"
#include "Session/sessionRe.h"

namespace OstrickTest {

// 127.(1+80*variant+pid/65536).(pid/256%256).(pid%256): an address of this
// process alone among live processes (all of 127.0.0.0/8 is local).
// Variants 0, 1 and 2 give three such addresses.
QString loopbackForProcess(int variant = 0);
void setSetting(const char* key, const QString& value);
// The service's form of an upload key: AES-128-ECB under the token's first
// 16 bytes, in Base64.
QByteArray encipher(const QByteArray& plain, const std::string& token);
// A gRPC status failure (over HTTP: a 500).
FakeGrpc::Reply down();
// A reply of type M whose Basic refuses with `msg`.
template <class M>
M refusal(const std::string& msg)
{
    M reply;
    reply.mutable_basic()->set_msg(msg);
    return reply;
}
// The local RPC server's frame: the body's length in 10 digits, then the body.
QByteArray framed(const QByteArray& body);
// The port the local RPC server published; 0 when none is readable.
int localRpcPort();
// Writes the parts to the local RPC server with a pause between them and
// returns all it sent until it closed.
QByteArray localRpcExchange(int port, const QList<QByteArray>& parts);
// Waits until the events posted to the GUI thread before the call have run.
bool postedEventsRan(std::chrono::milliseconds timeout = std::chrono::seconds(30));
// Timing short enough for tests; the retry pauses are counted.
void useShortTiming();
int pauseCount();

// A TCP listener that takes connections and never answers: a call, a
// download or a channel that reaches it waits until it gives up or is
// cancelled. Its sockets stay open until it is destroyed (a process that ends
// without destructors keeps them to its end).
class SilentPeer {
public:
    // On a free port of `address`, or on `port`; port() is 0 when it cannot listen.
    explicit SilentPeer(const QString& address = QStringLiteral("127.0.0.1"), int port = 0);
    ~SilentPeer();
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    int port() const { return boundPort; }
    QString url(const QString& path) const;
    // Takes the connections waiting; true once at least one has come.
    bool reached();

private:
    QString host;
    int listener = -1;
    int boundPort = 0;
    QList<int> taken;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    SessionRe* session() const { return SessionRe::instance(); }
    // Logs in against the fake; the token is at least 16 bytes long.
    void login(const std::string& token = "tok-0123456789abcdef/+=&", quint32 userId = 7);
    // Serves the endpoint file of bucket 1 or 2 with this body.
    void serveEndpointFile(int bucket, const QByteArray& body);
    QString endpointFileUrl(int bucket) const;
    // The request of the method's first call (empty without a call).
    template <class Req>
    Req firstRequest(const std::string& method) const
    {
        const auto calls = fake->Calls(method);
        EXPECT_FALSE(calls.empty()) << method;
        return calls.empty() ? Req() : calls.front().template As<Req>();
    }

    std::string address; // "127.x.y.z"
    std::unique_ptr<FakeOstrick::Server> fake;
    std::unique_ptr<TestKit::HttpServer> http;    // the HTTP-JSON binding
    std::unique_ptr<TestKit::HttpServer> buckets; // the endpoint files
    std::unique_ptr<TestKit::LogCapture> logs;
};

} // namespace OstrickTest
