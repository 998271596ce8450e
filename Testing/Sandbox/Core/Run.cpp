/*
 * Starts an object store and a service process for each brand tab, merges the settings they
 * report, writes them once and then runs a tray host, or just waits, until that ends or a signal
 * arrives. The order matters: the services are given the store's state file, and the settings are
 * written before the host starts. Shutdown goes the other way, host first, then services, then
 * store. The early returns after a service was started go through stopAll.
 */
#include "Core/Run.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <list>
#include <optional>

#include "Core/MotoServer.h"
#include "Core/Serve.h"
#include "Core/SettingsFile.h"
#include "Core/Signals.h"
#include "Support/Roots.h"

#include <Platform/WebEngineSandbox.h>

namespace Sandbox {
namespace {

// The brand tabs each brand's tray host shows, its own first (as the host's
// own table has them).
QStringList TabsOf(const QString& brand)
{
    if (brand == "Vendrel")
        return {"Vendrel", "Palumo"};
    if (brand == "Palumo")
        return {"Palumo", "Vendrel"};
    if (brand == "Zentiq")
        return {"Zentiq", "Palumo", "Vendrel"};
    if (brand == "Ostrick")
        return {"Ostrick", "Palumo"};
    // Run takes an empty list as an unknown brand, which also covers a call without any argument.
    return {};
}

void Say(const QString& line)
{
    std::fprintf(stdout, "sandbox: %s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

void Warn(const QString& what)
{
    std::fprintf(stderr, "sandbox: WARNING: %s\n", what.toLocal8Bit().constData());
}

int Fail(const QString& why)
{
    std::fprintf(stderr, "sandbox: %s\n", why.toLocal8Bit().constData());
    return 1;
}

// One brand's service process.
struct Service {
    QString brand;
    QString root;
    // QProcess can be neither copied nor moved; behind a pointer, a Service can still be moved
    // into the list.
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
};

std::expected<QJsonObject, QString> StartService(Service& service, const QString& motoState, const QString& step)
{
    const QString program = QCoreApplication::applicationDirPath() + "/SandboxService" + service.brand;
    QStringList arguments{"--root", service.root, "--moto-state", motoState};
    if (!step.isEmpty())
        arguments << "--step-ms" << step;
    // Standard output stays readable here because the ready mark is looked for in it; errors go
    // straight to this process's own.
    service.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.process->start(program, arguments);
    if (!service.process->waitForStarted(10'000))
        return std::unexpected(QString("cannot start %1: %2").arg(program, service.process->errorString()));
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // Output is gathered across reads because the mark may arrive in pieces. The loop wakes at
    // least every half second to notice a dead process or the 60-second limit.
    while (!out.contains(kServiceReady)) {
        if (service.process->state() == QProcess::NotRunning || clock.elapsed() > 60'000)
            return std::unexpected(QString("the %1 services did not start").arg(service.brand));
        service.process->waitForReadyRead(500);
        out += service.process->readAllStandardOutput();
    }
    // The file is opened only after the mark, so a service has to write it before printing that.
    QFile file(service.root + "/service.json");
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(QString("the %1 services wrote no settings").arg(service.brand));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Closing standard input asks the service to end by itself; after ten seconds it is killed.
void StopService(Service& service)
{
    if (service.process->state() == QProcess::NotRunning)
        return;
    service.process->closeWriteChannel();
    if (!service.process->waitForFinished(10'000)) {
        service.process->kill();
        service.process->waitForFinished(5'000);
    }
}

} // namespace

int Run(int argc, char** argv)
{
    // The host started below (the brand's own or another one named) inherits it.
    const bool webSandboxOff = Platform::DisableWebEngineSandboxAsRoot();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("The fake services of a brand with demo data, and its tray host on them.");
    parser.addHelpOption();
    parser.addPositionalArgument("brand", "Vendrel, Ostrick, Palumo or Zentiq.");
    const QCommandLineOption rootOption("root", "Private folder of the run (empty or new; kept afterwards).", "folder");
    const QCommandLineOption hostOption(
        "host", "The tray host to start (default: the brand's in the application folder).", "program");
    const QCommandLineOption servicesOnly("services-only", "Start no host; run until interrupted.");
    const QCommandLineOption stepOption("step-ms", "Length of one step of the scripted timelines.", "milliseconds");
    parser.addOptions({rootOption, hostOption, servicesOnly, stepOption});
    parser.process(app);
    // Printed after process(), which itself exits on --help or a bad option.
    if (webSandboxOff)
        Warn(QString::fromUtf8(Platform::kWebEngineSandboxOffWarning));
    const QString brand = parser.positionalArguments().value(0);
    const QStringList brands = TabsOf(brand);
    if (brands.isEmpty())
        return Fail(QString("unknown brand '%1' (Vendrel, Ostrick, Palumo or Zentiq)").arg(brand));

    // A fresh folder unless one is named: every run starts clean.
    std::optional<QTemporaryDir> temporary;
    QString root = parser.value(rootOption);
    if (root.isEmpty()) {
        // The folder is deleted when this object goes out of scope at the end of Run. It is
        // declared before the store and the services, so it outlives them; a named root never gets
        // such an object and stays.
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
    Signals::Install();

    MotoServer moto;
    if (auto started = moto.Start(root); !started)
        return Fail(started.error());
    std::list<Service> services;
    // Services go before the store because they were started on top of it.
    auto stopAll = [&]() {
        for (Service& service : services)
            StopService(service);
        moto.Stop();
    };
    SettingsFile settings;
    QStringList accounts;
    for (const QString& name : brands) {
        // Added to the list before it starts, so stopAll also reaches a service that came up but
        // never reported ready.
        Service& service = services.emplace_back(Service{name, root + "/services/" + name.toLower()});
        const auto started = StartService(service, root + "/moto/state.json", parser.value(stepOption));
        if (!started) {
            stopAll();
            return Fail(started.error());
        }
        settings.Merge(started->value("settings").toObject());
        for (const auto& account : started->value("accounts").toArray())
            accounts << QString("%1: %2").arg(name, account.toString());
    }
    if (auto written = settings.Write(qEnvironmentVariable("DOCK_SETTINGS_DIR")); !written) {
        stopAll();
        return Fail(written.error());
    }

    Say(QString("%1 on loopback, object store %2, private folder %3")
            .arg(brands.join(", "), moto.State().endpoint, root));
    for (const QString& account : accounts)
        Say("demo account " + account);

    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    // With no host running, as in services-only mode, a signal ends the loop at once. Otherwise
    // the host gets five seconds after terminate() before it is killed, and its finished handler
    // ends the loop.
    QObject::connect(Signals::Instance(), &Signals::Received, &app, [&]() {
        if (host.state() == QProcess::NotRunning) {
            app.exit(0);
            return;
        }
        Say("stopping the host");
        host.terminate();
        QTimer::singleShot(5000, &host, [&]() { host.kill(); });
    });
    if (!parser.isSet(servicesOnly)) {
        const QString program =
            parser.isSet(hostOption) ? parser.value(hostOption) : QString(SANDBOX_APP_DIR) + "/" + brand + "TrayDock";
        // finished is not emitted for a program that couldn't start, so this case has to end the
        // loop itself; other errors, such as a crash, leave that to finished.
        QObject::connect(&host, &QProcess::errorOccurred, &app, [&](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                Fail("cannot start " + program + ": " + host.errorString());
                app.exit(1);
            }
        });
        QObject::connect(&host, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &app,
                         [&](int exitCode, QProcess::ExitStatus status) {
                             // A host that returns 3 makes Run return 3; one ended by a signal,
                             // the kill above included, gives 1.
                             app.exit(status == QProcess::NormalExit ? exitCode : 1);
                         });
        Say("starting " + program);
        host.start(program, QStringList());
    } else {
        Say("services only: interrupt to stop them");
    }
    const int code = app.exec();

    Say("stopping the services");
    // Reached after the host has ended, so its services are there for as long as it runs.
    stopAll();
    return code;
}

} // namespace Sandbox
