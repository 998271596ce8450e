#include "Core/MotoServer.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace Sandbox {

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
    running = true;
    qputenv("MOTO_STATE_FILE", stateFile.toUtf8());
    auto read = TestKit::ReadMotoState();
    if (!read) {
        Stop();
        return std::unexpected(read.error());
    }
    state = *read;
    return {};
}

void MotoServer::Stop()
{
    if (!running)
        return;
    running = false;
    (void)RunScript("stop");
}

} // namespace Sandbox
