#pragma once
// SIGINT and SIGTERM as a Qt signal on the main thread (a self-pipe).
#include <QObject>

namespace Sandbox {

class Signals : public QObject {
    Q_OBJECT
public:
    static Signals* Instance();
    // Routes SIGINT and SIGTERM to Received; once per process.
    static void Install();

signals:
    void Received();

private:
    using QObject::QObject;
};

} // namespace Sandbox
