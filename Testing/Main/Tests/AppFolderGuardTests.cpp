// A test process that leaves "_cache" or "tmp" in the application folder fails.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const char kLeave[] = "DOCK_GUARD_LEAVE";

// Runs this binary's AppFolderGuardTest.LeavesWhatItIsTold with the
// application folder at `app`, leaving `leave` there; its exit code and output.
std::pair<int, QString> RunChild(const QString& app, const QString& leave)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DOCK_APP_DIR", app);
    env.insert(kLeave, leave);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=AppFolderGuardTest.LeavesWhatItIsTold"});
    if (!child.waitForFinished(60000))
        return {-1, "did not end"};
    return {child.exitCode(), QString::fromUtf8(child.readAll())};
}

} // namespace

TEST(AppFolderGuardTest, LeavesWhatItIsTold)
{
    // The child's part: make what the parent names in the application folder.
    const QString leave = qEnvironmentVariable(kLeave);
    if (leave.isEmpty() || leave == "nothing")
        return;
    ASSERT_TRUE(QDir().mkpath(qEnvironmentVariable("DOCK_APP_DIR") + "/" + leave));
}

TEST(AppFolderGuardTest, ALeftoverCacheOrTmpFailsTheProcess)
{
    if (!qEnvironmentVariableIsEmpty(kLeave))
        return;
    // What was there before the process started (an earlier run's) is not
    // the process's doing.
    const struct {
        const char* before;
        const char* leave;
        bool fails;
    } cases[] = {{"", "nothing", false}, {"", "_cache/HotUpdate", true},        {"", "tmp", true},
                 {"", "other", false},   {"_cache", "_cache/HotUpdate", false}, {"_cache", "tmp", true}};
    for (const auto& c : cases) {
        QTemporaryDir app;
        ASSERT_TRUE(app.isValid());
        if (*c.before) {
            ASSERT_TRUE(QDir(app.path()).mkpath(c.before));
        }
        const auto [code, output] = RunChild(app.path(), c.leave);
        EXPECT_EQ(code != 0, c.fails) << c.leave << "\n" << output.toStdString();
        if (c.fails) {
            EXPECT_TRUE(output.contains("a test left " + app.path() + "/" + QString(c.leave).section('/', 0, 0)))
                << output.toStdString();
        }
    }
}
