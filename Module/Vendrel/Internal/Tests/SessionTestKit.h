#pragma once
// Shared helpers of the session tests: the fake service with the module's
// settings pointed at it, shortened timing, a login helper, captured log
// lines and a port that nothing listens on.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <glog/logging.h>

#include "FakeVendrel/Server.h"
#include "Main/LogCapture.h"
#include "Support/Seal.h"
#include "Support/Wait.h"
#include "Session/Session.h"
#include "bs_proto.pb.h"

namespace VendrelTest {

using LogCapture = TestKit::LogCapture;

using TestKit::ClosedPort;
using TestKit::WaitFor;
// Points the default endpoint at 127.0.0.1:port.
void SetServicePort(int port);
// Sets the fallback configuration host (with scheme) and an empty bucket.
void SetConfigHost(const QString& hostUrl);
// Timing short enough for tests.
void UseShortTiming();

bs::LoginResp LoginReply(const std::string& token);
// `plain` sealed as the service seals access keys: AES-128-ECB with PKCS#7
// under `key` (the token's first 16 bytes), in Base64.
inline std::string Seal(const std::string& plain, const std::string& key)
{
    return TestKit::SealAesEcb(plain, key);
}
// An object-storage entry as the service hands it out: `ak` and `sk` sealed
// under `key`.
pb::OSSEntry SealedEntry(const std::string& ak, const std::string& sk, const std::string& key,
                         const std::string& endpoint, const std::string& region, bool useVirtualAddressing);
bs::SyncAssetResp SyncReply(int sleepSeconds);
// Waits until no wait box is left. A box goes only after the handler of its
// reply has run (the dialogs, questions and calls that follow included), so
// all an operation does on the GUI thread has happened by then.
bool WaitBoxesGone();

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Logs in against the fake with a login reply carrying `token`.
    bs::LoginResp Login(const std::string& token = "token-0123456789abcdef-rest");

    FakeVendrel::Server fake;
    Session* session = nullptr;
};

} // namespace VendrelTest
