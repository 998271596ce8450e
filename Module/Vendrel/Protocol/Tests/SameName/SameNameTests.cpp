// The Vendrel protocol (full runtime) and a lite protocol that defines the same
// full name live in one process through hidden-symbol shared libraries.
#include <gtest/gtest.h>

#include "LiteProbe.h"
#include "VendrelProbe.h"

namespace {

TEST(VendrelSameName, BothProtocolsWorkInOneProcess)
{
    // Alternate the calls so that each library runs after the other.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(LiteProbe::RoundTrip("精简", 7 + round), "pb.BasicResp|精简|" + std::to_string(7 + round));
        EXPECT_EQ(VendrelProbe::RoundTrip("完整"), "pb.BasicResp|ok,msg,internal_server_error|完整|true");
    }
    // Only the full runtime registers in the shared pool, so its schema is the one found there.
    EXPECT_EQ(VendrelProbe::PoolFieldsOfBasicResp(), "ok,msg,internal_server_error");
}

} // namespace
