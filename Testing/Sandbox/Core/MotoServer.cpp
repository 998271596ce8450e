/*
 * Runs the object store through a fixture script and arranges for its stop both on the normal path
 * and when this process dies. Start launches the server, then a guard shell blocked on a pipe;
 * Stop closes that pipe, or runs the script itself if no guard is there.
 */
#include "Core/MotoServer.h"

#include <QProcessEnvironment>

#include <unistd.h>

namespace Sandbox {
namespace {

// Leads a process group of its own: killing the sandbox's group (as its
// owner does when it ends) leaves it to do its work.
class GroupLeader : public QProcess {
protected:
    void setupChildProcess() override { ::setpgid(0, 0); }
};

} // namespace

MotoServer::~MotoServer()
{
    Stop();
}

std::expected<void, QString> MotoServer::RunScript(const QString& command) const
{
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MOTO_STATE_FILE", stateFile);
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(SANDBOX_MOTO_PYTHON, {SANDBOX_MOTO_SCRIPT, command});
    if (!script.waitForFinished(90'000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        return std::unexpected(
            QString("the object store did not %1: %2").arg(command, QString::fromUtf8(script.readAll()).trimmed()));
    return {};
}

std::expected<void, QString> MotoServer::Start(const QString& root)
{
    stateFile = root + "/moto/state.json";
    if (auto started = RunScript("start"); !started)
        return started;
    // Set before the state is read, since Stop does nothing without it and a failed read must
    // still end the server.
    running = true;
    Guard();
    qputenv("MOTO_STATE_FILE", stateFile.toUtf8());
    auto read = TestKit::ReadMotoState();
    if (!read) {
        Stop();
        return std::unexpected(read.error());
    }
    state = *read;
    return {};
}

void MotoServer::Guard()
{
    guard = std::make_unique<GroupLeader>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MOTO_STATE_FILE", stateFile);
    guard->setProcessEnvironment(environment);
    guard->setStandardOutputFile(QProcess::nullDevice());
    guard->setStandardErrorFile(QProcess::nullDevice());
    // read returns on a line or on end of file, and exec then replaces the shell with the stop
    // command. The two paths arrive as $0 and $1, so blanks in them need no escaping.
    guard->start("/bin/sh", {"-c", "read -r _; exec \"$0\" \"$1\" stop", SANDBOX_MOTO_PYTHON, SANDBOX_MOTO_SCRIPT});
    if (!guard->waitForStarted(10'000))
        guard.reset();
}

void MotoServer::Stop()
{
    if (!running)
        return;
    // Cleared first, so the destructor's call after an explicit Stop does nothing.
    running = false;
    // The guard stops the server when its input ends; without one, the
    // script is run here.
    if (guard && guard->state() == QProcess::Running) {
        guard->closeWriteChannel();
        if (guard->waitForFinished(90'000))
            return;
    }
    (void)RunScript("stop");
}

} // namespace Sandbox
