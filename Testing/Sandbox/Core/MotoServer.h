#pragma once
// A moto S3 server of the sandbox's own, started and stopped through the test
// kit's fixture script with its state file under the sandbox root. It ends
// with this process however this process ends (see Guard).
#include <QProcess>
#include <QString>

#include <expected>
#include <memory>

#include "MotoFixture.h"

namespace Sandbox {

class MotoServer {
public:
    ~MotoServer();
    // Starts the server with its state in "<root>/moto/state.json".
    std::expected<void, QString> Start(const QString& root);
    // Ends the server; nothing when none runs.
    void Stop();
    const TestKit::MotoState& State() const { return state; }

private:
    std::expected<void, QString> RunScript(const QString& command) const;
    // The fixture's server leaves this process's group (a session of its
    // own), so no group kill takes it: a guard outside the group waits for
    // end of file on its standard input, which this process holds, and then
    // stops the server.
    void Guard();

    QString stateFile;
    std::unique_ptr<QProcess> guard;
    TestKit::MotoState state;
    bool running = false;
};

} // namespace Sandbox
