/*
 * Turns the process into one brand's service: it reads the options, loads the object store's
 * state, starts Services around the demo that makeDemo builds, and hands settings and accounts
 * over in a file. When one of these steps fails, Serve returns 1 with the reason on stderr. After
 * the ready line it only runs the event loop, until end of input or a signal quits it.
 */
#include "Core/Serve.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "Core/SandboxTiming.h"
#include "Core/Services.h"
#include "Core/Signals.h"

namespace Sandbox {
namespace {

int Fail(const QString& why)
{
    std::fprintf(stderr, "sandbox-service: %s\n", why.toLocal8Bit().constData());
    return 1;
}

} // namespace

int Serve(int argc, char** argv, const std::function<std::unique_ptr<Demo>()>& makeDemo)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption rootOption("root", "Private folder of this service.", "folder");
    const QCommandLineOption motoOption("moto-state", "State file of the sandbox's object store.", "file");
    const QCommandLineOption stepOption("step-ms", "Length of one step of the scripted timelines.", "milliseconds");
    parser.addOptions({rootOption, motoOption, stepOption});
    parser.process(app);
    if (parser.isSet(stepOption)) {
        SandboxTiming timing = SandboxTiming::Get();
        // toInt gives 0 for text that is no number, so max turns that, 0 and negative values into
        // 1 ms.
        timing.step = std::chrono::milliseconds(std::max(1, parser.value(stepOption).toInt()));
        SandboxTiming::Set(timing);
    }
    const QString root = parser.value(rootOption);
    if (root.isEmpty() || !QDir().mkpath(root))
        return Fail("no folder to work in (--root)");
    qputenv("MOTO_STATE_FILE", parser.value(motoOption).toUtf8());
    const auto moto = TestKit::ReadMotoState();
    if (!moto)
        return Fail(moto.error());

    // The QCoreApplication must exist by now, since the notifier made here needs its event loop.
    Signals::Install();
    Services services(makeDemo());
    if (auto started = services.Start(root, *moto); !started)
        return Fail(started.error());
    const Context& context = services.Info();
    QSaveFile file(root + "/service.json");
    if (!file.open(QIODevice::WriteOnly))
        return Fail("cannot write " + file.fileName());
    file.write(QJsonDocument(QJsonObject{{"settings", context.settings.Groups()},
                                         {"accounts", QJsonArray::fromStringList(context.accounts)}})
                   .toJson());
    if (!file.commit())
        return Fail("cannot write " + file.fileName());

    // The sandbox closing our input means it is gone or done with us.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&]() {
        char buffer[256];
        // A read of 0 is end of input and -1 an error; bytes that do arrive are dropped.
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    QObject::connect(Signals::Instance(), &Signals::Received, &app, &QCoreApplication::quit);
    // Printed after the commit, so whoever waits for this line finds the file complete. The flush
    // is needed because stdout into a pipe is buffered.
    std::printf("%s\n", kServiceReady);
    std::fflush(stdout);
    return app.exec();
}

} // namespace Sandbox
