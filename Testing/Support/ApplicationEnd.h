#pragma once
// Ends the application object in a test, as the end of a host's main does:
// its post routines run (the modules' teardowns), then whatever the object
// itself waits for. Only for a test body that runs in a child process of its
// own (a death test): nothing of Qt can be used afterwards, and the module
// teardowns cannot be undone.
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>

namespace TestKit {

// The threads of this process: their ids and names.
QMap<int, QString> Threads();

// Ends the process with `status` when it still runs `limit` from now, so a
// hang fails the test at once instead of holding it.
void ExitAfter(std::chrono::milliseconds limit, int status);

// Destroys the application object and tells what went wrong: it took longer
// than `limit`, or a thread not among `before` still runs afterwards (unless
// it is one of the RPC runtime's own, which live as long as the process).
QStringList EndApplication(const QMap<int, QString>& before, std::chrono::milliseconds limit);

} // namespace TestKit
