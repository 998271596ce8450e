/*
 * Runs the sandbox program as a child process, treating its standard output as the signal that the
 * services are up.
 */
#include "SandboxServices.h"

#include "Support/Wait.h"

namespace SandboxTest {

using namespace std::chrono_literals;

QString Program()
{
    return QString(SANDBOX_TEST_DIR) + "/Sandbox";
}

std::expected<QByteArray, QString> Services::Start(const QString& brand, const QString& root,
                                                   std::chrono::milliseconds step)
{
    // Standard error goes straight to this process's own, so the returned text holds standard
    // output only.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(Program(), {brand, "--services-only", "--root", root, "--step-ms", QString::number(step.count())});
    QByteArray out;
    const bool ready = TestKit::WaitFor(
        [&] {
            // Output is accumulated because the marker may arrive split across reads.
            out += process.readAllStandardOutput();
            return out.contains("services only") || process.state() == QProcess::NotRunning;
        },
        90s);
    // An early exit also ends the wait, so the state is checked again.
    if (!ready || process.state() != QProcess::Running)
        return std::unexpected(QString::fromUtf8(out));
    return out;
}

bool Services::Stop()
{
    if (process.state() == QProcess::NotRunning)
        return true;
    process.terminate();
    return process.waitForFinished(30'000);
}

} // namespace SandboxTest
