// A signed-in client's channel between its periodic calls: the channel's own
// pings would wake the client's timer threads and the service every few
// seconds. A loopback relay between the channel and a fake service counts the
// pings the client sends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <grpcpp/alarm.h>
#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/byte_buffer.h>

#include <Utils/QuietChannel.h>

#include <QStringList>

#include "FakeGrpc/Engine.h"
#include "Support/ApplicationEnd.h"
#include "Support/Wait.h"

namespace {

constexpr std::chrono::seconds kEventWait(30);

// Relays one connection to `serverPort` and reads the client's side as
// HTTP/2 frames: the connection preface, then frames of a 9-byte header.
class PingCountingRelay {
public:
    explicit PingCountingRelay(int serverPort)
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 1) != 0
            || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        threads_.emplace_back([this, serverPort] { Accept(serverPort); });
    }

    ~PingCountingRelay()
    {
        shutdown(listener_, SHUT_RDWR);
        {
            std::lock_guard lock(mutex_);
            for (int fd : connections_)
                shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& thread : threads_)
            thread.join();
        close(listener_);
        for (int fd : connections_)
            close(fd);
    }

    int Port() const { return port_; }
    int ClientPings() const { return pings_; }

private:
    void Accept(int serverPort)
    {
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(serverPort));
        {
            std::lock_guard lock(mutex_);
            connections_ = {client, server};
        }
        if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return;
        std::thread back([=] { Pump(server, client, false); });
        Pump(client, server, true);
        back.join();
    }

    void Pump(int from, int to, bool countPings)
    {
        std::string pending;
        size_t preface = 24;
        char buffer[16384];
        for (;;) {
            const ssize_t got = read(from, buffer, sizeof(buffer));
            if (got <= 0 || send(to, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) != got)
                break;
            if (!countPings)
                continue;
            pending.append(buffer, static_cast<size_t>(got));
            const size_t skip = std::min(preface, pending.size());
            pending.erase(0, skip);
            preface -= skip;
            while (pending.size() >= 9) {
                const auto byte = [&](size_t i) { return static_cast<unsigned char>(pending[i]); };
                const size_t length = (size_t(byte(0)) << 16) | (size_t(byte(1)) << 8) | byte(2);
                if (pending.size() < 9 + length)
                    break;
                const bool ack = byte(4) & 1;
                if (byte(3) == 6 && !ack) // PING
                    ++pings_;
                pending.erase(0, 9 + length);
            }
        }
        shutdown(to, SHUT_WR);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> pings_{0};
    std::mutex mutex_;
    std::vector<int> connections_;
    std::vector<std::thread> threads_;
};

bool CallOnce(grpc::GenericStub& stub, bool waitForReady = false)
{
    grpc::ClientContext context;
    context.set_wait_for_ready(waitForReady);
    grpc::Slice slice(std::string("request"));
    grpc::ByteBuffer request(&slice, 1);
    grpc::ByteBuffer response;
    std::atomic<bool> done{false};
    grpc::Status status;
    stub.UnaryCall(&context, "/test.Svc/Get", grpc::StubOptions(), &request, &response, [&](grpc::Status s) {
        status = s;
        done = true;
    });
    return TestKit::WaitFor([&] { return done.load(); }, kEventWait) && status.ok();
}

struct Case {
    const char* name;
    bool quiet;
    bool pings;
};

class QuietChannelPings : public testing::TestWithParam<Case> {};

} // namespace

// A few calls in a row with replies of some size, as a sync loop makes them.
// A channel of the library's defaults pings to measure the connection, most
// often before the last call is over (which shows the relay sees the pings);
// the quiet channel has sent none by then.
TEST_P(QuietChannelPings, BetweenCalls)
{
    FakeGrpc::Engine engine({"test.Svc", {"Get"}, [](const std::string&) { return std::string("accepted"); }});
    engine.Set("Get", FakeGrpc::Reply::Raw(std::string(32 * 1024, 'x')));
    PingCountingRelay relay(engine.Port());
    ASSERT_NE(relay.Port(), 0);
    const grpc::ChannelArguments arguments =
        GetParam().quiet ? QuietChannel::Arguments() : grpc::ChannelArguments();
    grpc::GenericStub stub(grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(relay.Port()),
                                                     grpc::InsecureChannelCredentials(), arguments));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(CallOnce(stub)) << "call " << i;
    EXPECT_EQ(engine.CallCount("Get"), 3u);
    if (GetParam().pings)
        EXPECT_TRUE(TestKit::WaitFor([&] { return relay.ClientPings() > 0; }, kEventWait));
    else
        EXPECT_EQ(relay.ClientPings(), 0);
}

INSTANTIATE_TEST_SUITE_P(Channels, QuietChannelPings,
                         testing::Values(Case{"Defaults", false, true}, Case{"Quiet", true, false}),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

namespace {
// The slack of thread `tid`, where this process may read another thread's.
std::optional<long> SlackOf(int tid)
{
    std::ifstream file("/proc/" + std::to_string(tid) + "/timerslack_ns");
    long value = 0;
    if (file >> value)
        return value;
    return std::nullopt;
}

// A loopback port nothing listens on.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}
} // namespace

// The library's threads started by a quiet channel may wake late by the
// slack, so their timer shards share their wake-ups; the thread that asked for
// the channel keeps its own slack. The library starts once per process: a
// process of its own.
TEST(QuietChannelCreate, StartsTheLibrarysThreadsWithTimerSlack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const long callerSlack = prctl(PR_GET_TIMERSLACK);
            const auto channel = QuietChannel::Create("127.0.0.1:1", false, QuietChannel::Arguments());
            QStringList wrong;
            // A due alarm runs its callback on one of the library's threads.
            std::promise<long> librarySlack;
            grpc::Alarm alarm;
            alarm.Set(std::chrono::system_clock::now(), [&](bool) { librarySlack.set_value(prctl(PR_GET_TIMERSLACK)); });
            auto slack = librarySlack.get_future();
            if (slack.wait_for(kEventWait) != std::future_status::ready)
                wrong << "the alarm never ran";
            else if (const long library = slack.get(); library != static_cast<long>(QuietChannel::kTimerSlackNs))
                wrong << QString("a library thread's slack is %1").arg(library);
            if (prctl(PR_GET_TIMERSLACK) != callerSlack)
                wrong << "the caller's slack changed";
            // The timer thread itself.
            const int tid = TestKit::Threads().key("grpc_global_tim", 0);
            if (tid == 0)
                wrong << "grpc_global_tim is not running";
            else if (const auto value = SlackOf(tid); value && *value != static_cast<long>(QuietChannel::kTimerSlackNs))
                wrong << QString("grpc_global_tim has a slack of %1").arg(*value);
            std::fprintf(stderr, "%s\n", qPrintable(wrong.join("; ")));
            std::_Exit(wrong.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {
// Calls through a quiet channel to a fake service, then without it, then with
// it back; what went wrong, if anything.
QStringList CallsAcrossAnOutage()
{
    const std::string address = "127.0.0.1:" + std::to_string(FreePort());
    grpc::ChannelArguments arguments = QuietChannel::Arguments();
    arguments.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 100);
    arguments.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, 100);
    arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 200);
    grpc::GenericStub stub(QuietChannel::Create(address, false, arguments));
    const FakeGrpc::ServiceShape shape{"test.Svc", {"Get"}, [](const std::string&) { return std::string(); }};
    const auto timerThread = [] { return TestKit::Threads().key("timer_manager", 0); };
    QStringList wrong;
    {
        FakeGrpc::Engine service(shape, address);
        service.Set("Get", FakeGrpc::Reply::Raw("reply"));
        for (int i = 0; i < 3; ++i) {
            if (!CallOnce(stub))
                wrong << QString("call %1 failed").arg(i);
        }
        if (TestKit::Threads().values().contains("event_engine") || timerThread() != 0)
            wrong << "the event engine started for calls over a connection";
    }
    if (CallOnce(stub))
        wrong << "a call without its service went through";
    if (!TestKit::WaitFor([&] { return timerThread() != 0; }, kEventWait))
        wrong << "the event engine did not start for the retry";
    else if (const auto value = SlackOf(timerThread());
             value && *value != static_cast<long>(QuietChannel::kTimerSlackNs))
        wrong << QString("timer_manager has a slack of %1").arg(*value);
    FakeGrpc::Engine service(shape, address);
    service.Set("Get", FakeGrpc::Reply::Raw("reply"));
    if (!CallOnce(stub, true))
        wrong << "the channel did not reconnect";
    return wrong;
}
} // namespace

// The library's event engine has a timer thread of its own that wakes once a
// second while the engine lives. Calls over a connection never need it; a
// connection that fails does (its retry waits on the engine), and then it
// starts, with the slack, and the retry reconnects once the service is back.
// The library starts once per process: a process of its own.
TEST(QuietChannelCreate, StartsTheEventEngineOnlyWhenNeeded)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const QStringList wrong = CallsAcrossAnOutage();
            std::fprintf(stderr, "%s\n", qPrintable(wrong.join("; ")));
            std::_Exit(wrong.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
