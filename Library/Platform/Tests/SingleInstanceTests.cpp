/*
 * Checks that a named lock shuts out a second holder, within one process and between two, and that
 * names turn into separate file names directly inside the locks folder. The test between processes
 * starts a helper program, waits for its report on standard output and then kills it.
 */
#include "Platform/SingleInstance.h"

#include "Platform/Paths.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include <csignal>

using Platform::SingleInstance;

namespace {

TEST(SingleInstance, SecondHolderFailsUntilTheFirstReleases)
{
    SingleInstance first("TrayDock_Vendrel");
    // Two objects in one process still conflict, because each TryLock opens the file anew and
    // flock belongs to that open file, not to the process.
    SingleInstance second("TrayDock_Vendrel");
    ASSERT_TRUE(first.TryLock());
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(first.LockFile(), Platform::Paths::DataRoot() + "/locks/TrayDock_Vendrel.lock");

    const auto refused = second.TryLock();
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().isEmpty());
    EXPECT_FALSE(second.IsHeld());

    first.Release();
    EXPECT_TRUE(second.TryLock());
    EXPECT_TRUE(SingleInstance("Other").TryLock()) << "names are independent";
}

TEST(SingleInstance, LockOfAKilledProcessIsFree)
{
    QProcess holder;
    holder.start(PLATFORM_TEST_HELPER, {"hold-lock", "Killed Holder"});
    // The helper's output orders the two processes: without this wait the test could take the lock
    // first.
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "held");

    SingleInstance mine("Killed Holder");
    EXPECT_FALSE(mine.TryLock()) << "another process holds it";

    ::kill(pid_t(holder.processId()), SIGKILL);
    // Once the process has been reaped its descriptors are closed, so the lock is gone before the
    // next try.
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitStatus(), QProcess::CrashExit);

    EXPECT_TRUE(mine.TryLock());
    EXPECT_TRUE(mine.IsHeld());
}

TEST(SingleInstance, NamesBecomeSafeFileNames)
{
    EXPECT_EQ(SingleInstance::SanitisedName("TrayDock-Vendrel_1.0"), "TrayDock-Vendrel_1.0");
    for (const QString name : {"../../etc/passwd", "a/b", "a\\b", "名字", "", ".hidden", "x y"}) {
        const QString safe = SingleInstance::SanitisedName(name);
        EXPECT_FALSE(safe.isEmpty());
        EXPECT_FALSE(safe.startsWith('.')) << safe.toStdString();
        EXPECT_FALSE(safe.contains('/') || safe.contains('\\')) << safe.toStdString();
        const QString file = SingleInstance(name).LockFile();
        EXPECT_EQ(QFileInfo(file).absolutePath(), Platform::Paths::DataRoot() + "/locks") << file.toStdString();
    }
    // Putting "_" in place of each separator would not be enough: "a/b", "a\b" and "a_b" would
    // then share one lock.
    EXPECT_NE(SingleInstance::SanitisedName("a/b"), SingleInstance::SanitisedName("a_b"));
    EXPECT_NE(SingleInstance::SanitisedName("a/b"), SingleInstance::SanitisedName("a\\b"));
}

} // namespace
