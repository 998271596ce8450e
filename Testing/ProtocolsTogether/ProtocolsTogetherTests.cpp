// The three protocols in one process, each inside a hidden-symbol shared
// library of its own, as the modules meet in the tray host.
#include <gtest/gtest.h>

#include "OstrickProbe.h"
#include "PalumoProbe.h"
#ifdef WITH_VENDREL_PROBE
#include "VendrelProbe.h"
#endif

namespace {

TEST(ProtocolsTogether, EachFakeAnswersItsOwnProtocol)
{
    EXPECT_EQ(OstrickProbe::LoginThroughFake(), R"({"Basic":{"Ok":true},"UserID":7})");
    EXPECT_EQ(PalumoProbe::SignInThroughFake(), "before|palumo-token");
#ifdef WITH_VENDREL_PROBE
    EXPECT_EQ(VendrelFakeProbe::LoginThroughFake(), "pb.BasicResp|true");
    // Only the full-runtime protocol registers in the shared pool.
    EXPECT_TRUE(VendrelFakeProbe::GeneratedPoolHasFile("pb.proto"));
    EXPECT_FALSE(VendrelFakeProbe::GeneratedPoolHasFile("bs.proto"));
    EXPECT_FALSE(VendrelFakeProbe::GeneratedPoolHasFile("enums.proto"));
    EXPECT_FALSE(VendrelFakeProbe::GeneratedPoolHasFile("struct.proto"));
#else
    GTEST_SKIP() << "the Vendrel protocol or its fake is not in this build";
#endif
}

} // namespace
