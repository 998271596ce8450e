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
#include "Support/ThreadState.h"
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

// The sync loop's thread: before its first round nothing but its wait can
// put it to sleep.
inline TestKit::ThreadState LoopThreadNow()
{
    return TestKit::ThreadNow("PalumoSync");
}
inline bool LoopSleeps()
{
    return TestKit::ThreadSleeps("PalumoSync");
}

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
