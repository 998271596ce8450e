// The services a test starts through the kit end with the test's process
// when it is killed (as a test run's timeout kills it): the sandbox program,
// its service processes and the object store.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <csignal>

#include "Main/TestRoots.h"
#include "Support/Files.h"
#include "Support/Processes.h"
#include "Support/Wait.h"

namespace {

using namespace std::chrono_literals;

// The ones of `pids` still running, as text.
std::string Running(const QList<pid_t>& pids)
{
    QStringList running;
    for (const pid_t pid : pids)
        if (!TestKit::ProcessGone(pid))
            running << QString::number(pid);
    return running.join(' ').toStdString();
}

TEST(SandboxServices, EndWhenTheProcessThatStartedThemIsKilled)
{
    const QString root = TestKit::TestRoot() + "/sandbox";
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(SANDBOX_HOLDER, {"Vendrel", root});
    QByteArray out;
    ASSERT_TRUE(TestKit::WaitFor(
        [&] {
            out += holder.readAllStandardOutput();
            return out.contains('\n') || holder.state() == QProcess::NotRunning;
        },
        120s));
    const auto sandbox = static_cast<pid_t>(out.trimmed().toLongLong());
    ASSERT_GT(sandbox, 0) << out.toStdString();

    // The sandbox, all it started (the two brands' services among them) and
    // the object store's server, which runs in a session of its own.
    ASSERT_EQ(TestKit::ChildrenNamed(sandbox, "SandboxService").size(), 2);
    QList<pid_t> started = TestKit::ChildrenNamed(sandbox, "");
    started << sandbox;
    const QJsonObject store = QJsonDocument::fromJson(TestKit::ReadFile(root + "/moto/state.json")).object();
    started << static_cast<pid_t>(store.value("pid").toInt());
    ASSERT_GT(started.last(), 0);

    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(30'000));
    const bool gone = TestKit::WaitFor([&] { return Running(started).empty(); }, 60s);
    EXPECT_TRUE(gone) << "still running: " << Running(started);
    TestKit::KillLeftovers(started);
}

} // namespace
