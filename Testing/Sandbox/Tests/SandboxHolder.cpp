// Starts a brand's sandbox services through the test kit and holds them
// until it is killed: "SandboxHolder <brand> <root>". Prints the sandbox
// program's process id on a line of its own once the services are up.
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "SandboxServices.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: SandboxHolder <brand> <root>\n");
        return 2;
    }
    SandboxTest::Services services;
    const auto started = services.Start(arguments[1], arguments[2], std::chrono::milliseconds(1000));
    if (!started) {
        std::fprintf(stderr, "SandboxHolder: the services did not start: %s\n", qUtf8Printable(started.error()));
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(services.Pid()));
    std::fflush(stdout);
    return app.exec();
}
