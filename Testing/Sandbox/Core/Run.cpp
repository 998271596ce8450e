#include "Core/Run.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

#include "Core/MotoServer.h"
#include "Core/SandboxTiming.h"
#include "Core/Services.h"
#include "Support/Roots.h"

namespace Sandbox {
namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

void Say(const QString& line)
{
    std::fprintf(stdout, "sandbox: %s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

int Fail(const QString& why)
{
    std::fprintf(stderr, "sandbox: %s\n", why.toLocal8Bit().constData());
    return 1;
}

} // namespace

int Run(int argc, char** argv, const std::function<std::unique_ptr<Demo>()>& makeDemo)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<Demo> demo = makeDemo();
    const QString brand = demo->Brand();

    QCommandLineParser parser;
    parser.setApplicationDescription("The fake " + brand + " services with demo data, and the tray host on them.");
    parser.addHelpOption();
    const QCommandLineOption rootOption("root", "Private folder of the run (empty or new; kept afterwards).", "folder");
    const QCommandLineOption hostOption("host", "The tray host to start.", "program",
                                        QString(SANDBOX_APP_DIR) + "/" + brand + "TrayDock");
    const QCommandLineOption servicesOnly("services-only", "Start no host; run until interrupted.");
    const QCommandLineOption stepOption("step-ms", "Length of one step of the scripted timelines.", "milliseconds");
    parser.addOptions({rootOption, hostOption, servicesOnly, stepOption});
    parser.process(app);
    if (parser.isSet(stepOption)) {
        SandboxTiming timing = SandboxTiming::Get();
        timing.step = std::chrono::milliseconds(std::max(1, parser.value(stepOption).toInt()));
        SandboxTiming::Set(timing);
    }

    // A fresh folder unless one is named: every run starts clean.
    std::optional<QTemporaryDir> temporary;
    QString root = parser.value(rootOption);
    if (root.isEmpty()) {
        temporary.emplace(QDir::tempPath() + "/dock-sandbox-XXXXXX");
        if (!temporary->isValid())
            return Fail("cannot create a private folder under " + QDir::tempPath());
        root = temporary->path();
    } else {
        root = QDir(root).absolutePath();
        if (QDir(root).exists() && !QDir(root).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            return Fail(root + " is not empty: a run starts in an empty folder");
    }
    TestKit::PointRootsAt(root);

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return Fail("cannot set up signal handling");
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    MotoServer moto;
    if (auto started = moto.Start(root); !started)
        return Fail(started.error());
    auto services = std::make_unique<Services>(std::move(demo));
    if (auto started = services->Start(root, moto.State(), qEnvironmentVariable("DOCK_SETTINGS_DIR")); !started)
        return Fail(started.error());

    Say(QString("%1 services on loopback, object store %2, private folder %3")
            .arg(brand, moto.State().endpoint, root));
    for (const QString& account : services->Info().accounts)
        Say("demo account: " + account);

    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    QSocketNotifier interrupts(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&interrupts, &QSocketNotifier::activated, &app, [&]() {
        char byte = 0;
        (void)!::read(signalPipe[0], &byte, 1);
        if (host.state() == QProcess::NotRunning) {
            app.exit(0);
            return;
        }
        Say("stopping the host");
        host.terminate();
        QTimer::singleShot(5000, &host, [&]() { host.kill(); });
    });

    int code = 0;
    if (!parser.isSet(servicesOnly)) {
        const QString program = parser.value(hostOption);
        QObject::connect(&host, &QProcess::errorOccurred, &app, [&](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                Fail("cannot start " + program + ": " + host.errorString());
                app.exit(1);
            }
        });
        QObject::connect(&host, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &app,
                         [&](int exitCode, QProcess::ExitStatus status) {
                             app.exit(status == QProcess::NormalExit ? exitCode : 1);
                         });
        Say("starting " + program);
        host.start(program, QStringList());
    } else {
        Say("services only: interrupt to stop them");
    }
    code = app.exec();

    Say("stopping the services");
    services.reset();
    moto.Stop();
    return code;
}

} // namespace Sandbox
