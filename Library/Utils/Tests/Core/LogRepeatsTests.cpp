// Lines that a flood repeats are counted, not written again.
#include "Utils/LogRepeats.h"
#include "Utils/Logs.h"

#include <gtest/gtest.h>

#include "Main/LogCapture.h"
#include "Support/Wait.h"

#include <QRegularExpression>
#include <QString>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Feeds lines to a Logs::Repeats and compares what reaches the log with what should have been
// written or merely counted. The parameterized test plays a script of steps and looks twice, right
// after the last step and again once the repeat window has ended; the threaded test adds up the
// counts instead. Both shorten the process-wide window first, then open the capture, and create
// the Repeats last, so that it is destroyed while the capture still listens.
class ShortWindow {
public:
    ShortWindow()
        : saved(Logs::Bounds::Get())
    {
        // Starts from the current bounds, so only the window changes; 300 ms leaves time to look
        // before it ends, yet keeps the wait short.
        Logs::Bounds shorter = saved;
        shorter.repeatWindow = 300ms;
        Logs::Bounds::Set(shorter);
    }
    ~ShortWindow() { Logs::Bounds::Set(saved); }

private:
    Logs::Bounds saved;
};

// One call of Log, or (with `waitFor` set) a wait until that many lines are written.
struct Step {
    std::string text;
    // Lines with an equal key count as repeats even when their texts differ; left empty, the text
    // itself decides, as "rep a" and "rep b" show.
    std::string same{};
    size_t waitFor = 0;
};

struct RepeatCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> atOnce; // right after the steps, long before the window ends
    std::vector<std::string> later;  // once the window has ended
};

class LogRepeatsTest : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(LogRepeatsTest, WritesTheFirstAndCountsTheRest)
{
    const RepeatCase& c = GetParam();
    ShortWindow window;
    TestKit::LogCapture log;
    const auto lines = [&] { return log.LinesStartingWith("rep "); };
    Logs::Repeats repeats;
    for (const Step& step : c.steps) {
        // A wait step logs nothing. Waiting for two lines means the count has been written, so the
        // window is over before the next step.
        if (step.waitFor > 0)
            ASSERT_TRUE(TestKit::WaitFor([&] { return lines().size() == step.waitFor; }));
        else
            repeats.Log(google::GLOG_WARNING, step.text, step.same);
    }
    EXPECT_EQ(lines(), c.atOnce);
    EXPECT_TRUE(TestKit::WaitFor([&] { return lines() == c.later; }, 5s)) << lines().size();
}

// With the key "rep x", x:1 is written at once, while x:2 and x:3 are only counted, giving "rep
// x:3（重复 2 次）": the last text, and a number that leaves out the first line.
INSTANTIATE_TEST_SUITE_P(Cases, LogRepeatsTest,
                         ::testing::Values(RepeatCase{"FirstLineAtOnce", {{"rep a"}}, {"rep a"}, {"rep a"}},
                                           RepeatCase{"RepeatsCountedAtTheWindowsEnd",
                                                      {{"rep a"}, {"rep a"}, {"rep a"}},
                                                      {"rep a"},
                                                      {"rep a", "rep a（重复 2 次）"}},
                                           RepeatCase{"ADifferentLineWritesTheCountFirst",
                                                      {{"rep a"}, {"rep a"}, {"rep b"}},
                                                      {"rep a", "rep a（重复 1 次）", "rep b"},
                                                      {"rep a", "rep a（重复 1 次）", "rep b"}},
                                           RepeatCase{
                                               "LinesOfOneKindCountedWithTheLastDetail",
                                               {{"rep x:1", "rep x"}, {"rep x:2", "rep x"}, {"rep x:3", "rep x"}},
                                               {"rep x:1"},
                                               {"rep x:1", "rep x:3（重复 2 次）"}},
                                           RepeatCase{"AfterTheWindowTheLineIsWrittenAgain",
                                                      {{"rep a"}, {"rep a"}, {"", "", 2}, {"rep a"}},
                                                      {"rep a", "rep a（重复 1 次）", "rep a"},
                                                      {"rep a", "rep a（重复 1 次）", "rep a"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines from several threads at once: every one is written or counted.
TEST(LogRepeats, LinesFromManyThreadsAreAllAccountedFor)
{
    ShortWindow window;
    TestKit::LogCapture log;
    constexpr int kThreads = 4, kEach = 500;
    {
        Logs::Repeats repeats;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&repeats] {
                for (int i = 0; i < kEach; ++i)
                    repeats.Log(google::GLOG_WARNING, "rep threads");
            });
        for (std::thread& thread : threads)
            thread.join();
    } // the destructor writes what is still counted
    static const QRegularExpression count(QStringLiteral("（重复 (\\d+) 次）$"));
    long seen = 0;
    for (const std::string& line : log.LinesStartingWith("rep threads")) {
        const auto match = count.match(QString::fromStdString(line));
        // A line without a count stands for one call, a count line for as many as it names. If all
        // 2000 calls fall into one window, that is 1 + 1999; further windows split the sum without
        // changing it.
        seen += match.hasMatch() ? match.captured(1).toLong() : 1;
    }
    EXPECT_EQ(seen, kThreads * kEach);
    // One window gives at most two lines here, so the limit leaves room for a slow run that spans
    // four.
    EXPECT_LT(log.LinesStartingWith("rep threads").size(), 10u);
}

} // namespace
