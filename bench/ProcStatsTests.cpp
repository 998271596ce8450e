// The idle figure of the start-up benchmark: everything a program starts
// counts, helpers that ended in the span included.
#include "ProcStats.h"
#include "Support/Files.h"
#include "Support/Wait.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The burner burns this much CPU time, then ends.
constexpr double kBurnSeconds = 0.3;

struct Case {
    const char* name;
    // A shell script run below the reaper: "$1" is the burner, "$2" a file
    // to create once the burner has ended. The script stays, as a host does.
    const char* script;
};

void PrintTo(const Case& each, std::ostream* out)
{
    *out << each.name;
}

class TreeCpu : public testing::TestWithParam<Case> {};

TEST_P(TreeCpu, CountsHelpersThatEnded)
{
    QTemporaryDir folder;
    const QString burner = folder.filePath("burn.py");
    TestKit::WriteFile(burner, QString("import time\nt = time.process_time()\n"
                                       "while time.process_time() - t < %1:\n    pass\n")
                                   .arg(kBurnSeconds)
                                   .toUtf8());
    const QString done = folder.filePath("done");
    QProcess reaper;
    reaper.start(DOCK_BENCH_REAPER, {"--reap", "/bin/sh", "-c", GetParam().script, "sh", burner, done});
    ASSERT_TRUE(reaper.waitForStarted());
    ASSERT_TRUE(TestKit::WaitFor([&] { return QFile::exists(done); }));

    EXPECT_GE(Bench::TreeCpuMicros(reaper.processId()), qint64(kBurnSeconds * 1e6));

    // SIGTERM ends the program and all it left.
    reaper.terminate();
    EXPECT_TRUE(reaper.waitForFinished(30000));
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, TreeCpu,
    testing::Values(
        // Waited for by its parent, which lives on.
        Case{"Waited", "/usr/bin/python3 \"$1\"; touch \"$2\"; exec sleep 600"},
        // Left by a parent that ended first: handed to the reaper.
        Case{"Orphaned", "sh -c '(/usr/bin/python3 \"$1\"; touch \"$2\") &' sh \"$1\" \"$2\"; exec sleep 600"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
