// The modules' service channels keep their waits: a call's deadline and a
// connect window end when they are due, not hundreds of milliseconds later.
// Each figure is the median of ten waits made at once on ten channels, so one
// late wake-up of a loaded machine does not decide it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <grpc/support/time.h>
#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/byte_buffer.h>

#include <Utils/ServiceChannel.h>

#include "FakeGrpc/Engine.h"
#include "Support/Wait.h"

namespace {

using std::chrono::milliseconds;

constexpr int kWaits = 10;
constexpr milliseconds kTolerance(20);
// Only against a hang: a wait that works ends long before.
constexpr milliseconds kHangGuard(60000);

enum class Against { ClosedPort, HeldReply };

struct Case {
    const char* name;
    Against against;
    milliseconds span;
};

// The modules' own windows and deadlines: the connect window of Vendrel and
// Palumo (connectWindow) and of Ostrick (connectWindow), and the login
// deadline the three give their sign-in call (loginDeadline, shortDeadline,
// shortCallDeadline).
const std::vector<Case> kCases = {
    {"connect window of 3 s, closed port", Against::ClosedPort, milliseconds(3000)},
    {"connect window of 5 s, closed port", Against::ClosedPort, milliseconds(5000)},
    {"login deadline of 5 s, held reply", Against::HeldReply, milliseconds(5000)},
};

std::string Loopback(int port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// One window of a module's connect loop once the first attempt has failed:
// the state no longer changes, so the wait ends with its window.
milliseconds ConnectWindow(grpc::Channel& channel, milliseconds window, bool* changed)
{
    const auto guard = std::chrono::system_clock::now() + kHangGuard;
    grpc_connectivity_state state = channel.GetState(true);
    while (state != GRPC_CHANNEL_TRANSIENT_FAILURE && channel.WaitForStateChange(state, guard))
        state = channel.GetState(true);
    const auto start = std::chrono::steady_clock::now();
    *changed = channel.WaitForStateChange(state, std::chrono::system_clock::now() + window);
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
}

// A call whose reply the service holds: it ends with its deadline, given as
// the modules give theirs (a time span from the call).
milliseconds HeldCall(const std::shared_ptr<grpc::Channel>& channel, milliseconds deadline, grpc::StatusCode* code)
{
    grpc::GenericStub stub(channel);
    grpc::ClientContext context;
    context.set_deadline(gpr_time_from_millis(deadline.count(), GPR_TIMESPAN));
    grpc::Slice slice(std::string("request"));
    grpc::ByteBuffer request(&slice, 1);
    grpc::ByteBuffer response;
    std::promise<grpc::Status> done;
    const auto start = std::chrono::steady_clock::now();
    stub.UnaryCall(&context, "/test.Svc/Get", grpc::StubOptions(), &request, &response,
                   [&](grpc::Status status) { done.set_value(std::move(status)); });
    auto status = done.get_future();
    if (status.wait_for(kHangGuard) != std::future_status::ready) {
        context.TryCancel();
        status.wait();
    }
    const auto elapsed = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    *code = status.get().error_code();
    return elapsed;
}

milliseconds Median(std::vector<milliseconds> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return (values[middle - 1] + values[middle]) / 2;
}

std::string Listed(const std::vector<milliseconds>& values)
{
    std::string text;
    for (const milliseconds value : values)
        text += (text.empty() ? "" : ", ") + std::to_string(value.count());
    return text + " ms";
}

} // namespace

TEST(ServiceChannel, WaitsEndWhenDue)
{
    const int servedPort = TestKit::ClosedPort();
    int closedPort = TestKit::ClosedPort();
    while (closedPort == servedPort)
        closedPort = TestKit::ClosedPort();
    const std::string closed = Loopback(closedPort);
    const std::string served = Loopback(servedPort);
    // The channels come first: in a host the first channel starts the library
    // and its threads.
    std::vector<std::vector<std::shared_ptr<grpc::Channel>>> channels;
    for (const Case& c : kCases) {
        channels.emplace_back();
        for (int i = 0; i < kWaits; ++i)
            channels.back().push_back(
                ServiceChannel::Create(c.against == Against::ClosedPort ? closed : served, false));
    }
    FakeGrpc::Engine service({"test.Svc", {"Get"}, [](const std::string&) { return std::string(); }}, served);
    service.Set("Get", FakeGrpc::Reply::Raw("reply").Held("never"));

    struct Outcome {
        milliseconds elapsed;
        bool wrong; // the state changed, or the call did not end by its deadline
    };
    std::vector<std::vector<std::future<Outcome>>> waits(kCases.size());
    for (std::size_t k = 0; k < kCases.size(); ++k) {
        for (const auto& channel : channels[k]) {
            const Case c = kCases[k];
            waits[k].push_back(std::async(std::launch::async, [c, channel] {
                if (c.against == Against::ClosedPort) {
                    bool changed = false;
                    const milliseconds elapsed = ConnectWindow(*channel, c.span, &changed);
                    return Outcome{elapsed, changed};
                }
                grpc::StatusCode code = grpc::StatusCode::OK;
                const milliseconds elapsed = HeldCall(channel, c.span, &code);
                return Outcome{elapsed, code != grpc::StatusCode::DEADLINE_EXCEEDED};
            }));
        }
    }
    for (std::size_t k = 0; k < kCases.size(); ++k) {
        const Case& c = kCases[k];
        std::vector<milliseconds> elapsed;
        for (auto& wait : waits[k]) {
            const Outcome outcome = wait.get();
            EXPECT_FALSE(outcome.wrong) << c.name << ": the wait did not end by its time";
            elapsed.push_back(outcome.elapsed);
        }
        const milliseconds median = Median(elapsed);
        EXPECT_LE(std::chrono::abs(median - c.span), kTolerance)
            << c.name << ": median " << median.count() << " ms of " << Listed(elapsed);
    }
    // The calls reached the service and waited on its held reply.
    EXPECT_EQ(service.CallCount("Get"), static_cast<std::size_t>(kWaits));
}
