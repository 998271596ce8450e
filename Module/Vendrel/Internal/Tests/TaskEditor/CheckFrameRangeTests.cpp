// The frame-range grammar of the camera editor and the custom test frames.
#include <gtest/gtest.h>

#include "TaskEditor/CheckFrameRange.h"

namespace {

struct RangeCase {
    const char* text;
    bool accepted;
};

TEST(CheckFrameRange, TextTable)
{
    const RangeCase cases[] = {
        {"5", true},        {"1-100", true}, {"1-100:5", true}, {"-10--1", true}, {"100-1", true}, {"1,3,5-12", true},
        {"10-20", true},    {"", false},     {"1,,3", false},   {"1,3,", false},  {"1, 3", false}, {"1-10:2,15", false},
        {"1-10:-2", false}, {"1;3", false},  {"1.5", false},    {"a-b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckFrameRange(QString(c.text)), c.accepted) << c.text;
    // The caller simplifies first: blanks around a range pass.
    EXPECT_TRUE(CheckFrameRange(QString("  1-10  ").simplified()));
}

} // namespace
