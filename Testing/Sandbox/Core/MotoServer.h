#pragma once
// A moto S3 server of the sandbox's own, started and stopped through the test
// kit's fixture script with its state file under the sandbox root.
#include <QString>

#include <expected>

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

    QString stateFile;
    TestKit::MotoState state;
    bool running = false;
};

} // namespace Sandbox
