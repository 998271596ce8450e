#pragma once
// Shared helpers of the Palumo tests: the fake service with the module's
// settings pointed at it, shortened timing, sign-in replies with enciphered
// storage keys, and waiting while the event loop turns.
#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <functional>
#include <string>

#include "FakeGrpc/BasicReply.h"
#include "FakePalumo/Server.h"
#include "Support/Seal.h"
#include "Support/Wait.h"
#include "Session/Session.h"
#include "bs.pb.h"

namespace PalumoTest {

using TestKit::ClosedPort;
using TestKit::WaitFor;

// Points the service at 127.0.0.1:port.
void SetServicePort(int port);
// Timing short enough for tests.
void UseShortTiming();
// Base64 of AES-128-ECB (PKCS#7) of `plain` under `key`, as the service sends keys.
inline std::string Encipher(const std::string& plain, const std::string& key)
{
    return TestKit::SealAesEcb(plain, key);
}

inline const std::string kToken = "0123456789abcdef-token";

// A good sign-in reply: user 7 "Ann", two regions (31, 1), storage keys for
// both, rights, and the given nodes.
pb::SignInResp SignInReply(const std::vector<pb::TaskInfo>& nodes = {});
pb::TaskInfo Node(const std::string& taskId, int64_t createTime);

// A reply whose basic header says ok, or refuses with `msg`.
using FakeGrpc::Accepted;
using FakeGrpc::Refused;

// What a thread the module named has done: its scheduling state ('S' while
// it sleeps, 'R' once woken) and how often it has gone to sleep. A wake-up
// makes the thread runnable before the waking call returns, so a state taken
// before and after a call tells whether the call woke it. Empty without such
// a thread.
struct ThreadState {
    char state = 0;
    long sleeps = -1;
    bool operator==(const ThreadState&) const = default;
};
ThreadState ThreadNow(const QString& name);
// Waits until that thread sleeps.
bool ThreadSleeps(const QString& name);
// The sync loop's thread: before its first round nothing but its wait can
// put it to sleep.
inline ThreadState LoopThreadNow() { return ThreadNow("PalumoSync"); }
inline bool LoopSleeps() { return ThreadSleeps("PalumoSync"); }

class PalumoTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Signs in against the fake with `reply`.
    pb::SignInResp SignIn(const pb::SignInResp& reply = SignInReply());

    FakePalumo::Server fake;
    Session* session = nullptr;
};

} // namespace PalumoTest
