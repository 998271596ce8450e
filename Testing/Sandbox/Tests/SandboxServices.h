#pragma once
// A brand's sandbox services for a test: the sandbox program with
// "--services-only", which runs the brand's service processes and the object
// store. They are owned by the process that starts them: they end with the
// object, and with that process however it ends (a timeout's SIGKILL too).
#include <QByteArray>
#include <QString>

#include <chrono>
#include <expected>

#include <Platform/Process.h>

namespace SandboxTest {

// The sandbox program in the test folder.
QString Program();

class Services {
public:
    // Starts them in `root`; one step of their scripted timelines lasts
    // `step`. What the program printed once they were up, or that output as
    // the error.
    std::expected<QByteArray, QString> Start(const QString& brand, const QString& root, std::chrono::milliseconds step);
    // Asks the program to stop them and waits; false when it did not end.
    bool Stop();
    qint64 Pid() const { return process.processId(); }

private:
    Platform::Process::OwnedProcess process;
};

} // namespace SandboxTest
