// Start-up of the tray host of each brand beside a bare Qt window and a bare
// window with a tray icon: the time from starting the process to its window's
// first expose, reported by the probe the programs carry (enabled through
// "DOCK_STARTUP_PROBE"). Then the CPU time of idle hosts closed to the tray
// and left alone: signed out, and signed in on the sandbox's services.
//
//   Testing/Display/xvfb-exec Testing/Main/run-isolated
//       <build>/bench/TrayStartupBench [runs=10] [idle-seconds=60]
// (one command line)
//
// xvfb-exec gives an X server of its own, run-isolated private registry,
// data, settings and home folders, so the hosts never touch a user's files.

#include "ProcStats.h"
#include "Support/Roots.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <expected>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

struct Program {
    QString label;
    QString path;
    QStringList args;
    QMap<QString, std::vector<double>> marks; // step -> ms of each run
};

long long SteadyMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Starts a program with the probe on; the process is running when this returns.
std::unique_ptr<QProcess> Spawn(const Program& program, bool closeWhenExposed,
                                QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    auto process = std::make_unique<QProcess>();
    if (closeWhenExposed)
        env.insert("DOCK_STARTUP_PROBE_CLOSE", "1");
    // The web engine refuses to start as root with its sandbox on.
    if (geteuid() == 0)
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("DOCK_STARTUP_PROBE", QString::number(SteadyMicros()));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program.path, program.args);
    return process;
}

// The probe's marks up to `last`; empty when the program ends or takes
// longer than a minute.
QMap<QString, double> ReadMarks(QProcess& process, const QString& last = "exposed")
{
    QMap<QString, double> marks;
    QElapsedTimer clock;
    clock.start();
    while (!marks.contains(last)) {
        if (clock.elapsed() > 60000)
            return {};
        if (!process.canReadLine() && !process.waitForReadyRead(1000) && process.state() != QProcess::Running)
            return {};
        while (process.canReadLine()) {
            const QList<QByteArray> words = process.readLine().trimmed().split(' ');
            if (words.size() == 3 && words[0] == "dock-probe")
                marks.insert(QString::fromUtf8(words[1]), words[2].toDouble());
        }
    }
    return marks;
}

void Stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(10000);
}

// The environment the sandbox gives the host it starts: the private folders
// under its root, where it wrote the settings that point at its services.
// This process's own environment is left as it was.
QProcessEnvironment RootsAt(const QString& root)
{
    const QProcessEnvironment before = QProcessEnvironment::systemEnvironment();
    TestKit::PointRootsAt(root);
    const QProcessEnvironment after = QProcessEnvironment::systemEnvironment();
    for (const QString& name : after.keys()) {
        if (before.contains(name))
            qputenv(qPrintable(name), before.value(name).toLocal8Bit());
        else
            qunsetenv(qPrintable(name));
    }
    return after;
}

// A brand's sandbox services in `root`, their scripted timelines held still
// (nothing under way changes while the host idles).
struct Sandbox {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString root;
    QString account; // "name / password" of the brand's first demo account, if it has one

    ~Sandbox()
    {
        // It stops its services and their object store on SIGTERM.
        if (process->state() == QProcess::NotRunning)
            return;
        process->terminate();
        if (!process->waitForFinished(30000))
            Stop(*process);
    }
};

std::expected<std::unique_ptr<Sandbox>, QString> StartSandbox(const QString& brand, const QString& folder)
{
    auto sandbox = std::make_unique<Sandbox>();
    sandbox->root = folder + "/" + brand;
    sandbox->process->setStandardErrorFile(folder + "/" + brand + ".log");
    sandbox->process->start(DOCK_BENCH_SANDBOX,
                            {brand, "--services-only", "--root", sandbox->root, "--step-ms", "3600000"});
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains("services only")) {
        if (sandbox->process->state() == QProcess::NotRunning || clock.elapsed() > 90000)
            return std::unexpected(QString("the %1 sandbox did not start; see %2/%1.log").arg(brand, folder));
        sandbox->process->waitForReadyRead(500);
        out += sandbox->process->readAllStandardOutput();
    }
    // "sandbox: demo account <Brand>: <name> / <password>"
    const QByteArray prefix = "sandbox: demo account " + brand.toUtf8() + ": ";
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith(prefix) && sandbox->account.isEmpty())
            sandbox->account = QString::fromUtf8(line.mid(prefix.size()).trimmed());
    }
    return sandbox;
}

// "host:port" of the first gRPC service named in the settings the sandbox
// wrote (a brand group's "ServiceHost" and "ServicePort"); empty if none.
QString ServiceTarget(const QProcessEnvironment& env)
{
    QFile file(env.value("DOCK_SETTINGS_DIR") + "/settings.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject groups = QJsonDocument::fromJson(file.readAll()).object().value("groups").toObject();
    for (const QJsonValue& group : groups) {
        const QJsonObject values = group.toObject();
        if (values.contains("ServiceHost") && values.contains("ServicePort"))
            return values.value("ServiceHost").toString() + ":" + values.value("ServicePort").toString();
    }
    return {};
}

// What the close and the start leave to do before a host sits still: a web
// page hidden as it came has its engine tidy up (collections, purges) for
// some twenty seconds.
constexpr int kSettleSeconds = 30;

struct IdleCpu {
    std::vector<qint64> settling; // µs over the settling span after the close
    std::vector<qint64> idle;     // µs over the idle span after that
};

// CPU time each process (with its children) used while it settled, then over
// `seconds`.
IdleCpu IdleCpuMicros(const std::vector<std::unique_ptr<QProcess>>& processes, int seconds)
{
    auto read = [&] {
        std::vector<qint64> micros;
        for (const auto& process : processes)
            micros.push_back(Bench::TreeCpuMicros(process->processId()));
        return micros;
    };
    const std::vector<qint64> closed = read();
    QThread::sleep(kSettleSeconds);
    const std::vector<qint64> settled = read();
    QThread::sleep(static_cast<unsigned long>(seconds));
    const std::vector<qint64> end = read();
    IdleCpu used;
    for (size_t i = 0; i < processes.size(); ++i) {
        used.settling.push_back(settled[i] - closed[i]);
        used.idle.push_back(end[i] - settled[i]);
    }
    return used;
}

QString Share(qint64 micros, int seconds)
{
    return micros < 0 ? QString("-") : QString("%1 %").arg(100.0 * double(micros) / (seconds * 1e6), 0, 'f', 3);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = std::max(1, args.value(1, "10").toInt());
    const int idleSeconds = std::max(0, args.value(2, "60").toInt());

    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DOCK_REGISTRY_ROOT")) {
        std::fprintf(stderr, "run it with an X server and private folders:\n"
                             "  Testing/Display/xvfb-exec Testing/Main/run-isolated %s [runs] [idle-seconds]\n",
                     argv[0]);
        return 2;
    }

    const QString benchDir = QCoreApplication::applicationDirPath();
    std::vector<Program> programs = {
        {"bare window", benchDir + "/BareWindow", {}, {}},
        {"bare window + tray", benchDir + "/BareWindow", {"--tray"}, {}},
    };
    for (const QString& brand : QString(DOCK_BENCH_BRANDS).split(',', Qt::SkipEmptyParts))
        programs.push_back({brand + " host", QString(DOCK_BENCH_APP_DIR) + "/" + brand + "TrayDock", {}, {}});

    std::printf("cores: %d, display %s, %d runs after one warm-up run each\n", Bench::CoreCount(),
                qPrintable(qEnvironmentVariable("DISPLAY")), runs);
    for (int run = 0; run <= runs; ++run) {
        // Each run starts the programs in another order, so none always goes
        // first on a busy machine.
        for (size_t i = 0; i < programs.size(); ++i) {
            Program& program = programs[(i + size_t(run)) % programs.size()];
            auto process = Spawn(program, false);
            const QMap<QString, double> marks = ReadMarks(*process);
            Stop(*process);
            if (marks.isEmpty()) {
                std::fprintf(stderr, "%s: no first expose reported\n", qPrintable(program.label));
                return 1;
            }
            if (run == 0)
                continue; // warm-up: page cache, font cache, first settings files
            for (auto it = marks.cbegin(); it != marks.cend(); ++it)
                program.marks[it.key()].push_back(it.value());
        }
    }

    const double bare = Median(programs[0].marks.value("exposed"));
    const double bareTray = Median(programs[1].marks.value("exposed"));
    std::printf("\nmedian ms from process start, cores: %d\n", Bench::CoreCount());
    std::printf("%-20s %9s %9s %9s   %s\n", "", "exposed", "/bare", "/bare+tray", "steps (ms)");
    for (const Program& program : programs) {
        const double exposed = Median(program.marks.value("exposed"));
        // The steps in the order they happened.
        std::vector<std::pair<double, QString>> steps;
        for (auto it = program.marks.cbegin(); it != program.marks.cend(); ++it)
            if (it.key() != "exposed")
                steps.push_back({Median(it.value()), it.key()});
        std::sort(steps.begin(), steps.end());
        QString line;
        for (const auto& [ms, step] : steps)
            line += QString(" %1 %2").arg(step).arg(ms, 0, 'f', 0);
        std::printf("%-20s %9.0f %9.2f %10.2f  %s\n", qPrintable(program.label), exposed, exposed / bare,
                    exposed / bareTray, qPrintable(line));
    }

    if (idleSeconds == 0)
        return 0;
    // Every host and the bare window with a tray icon, side by side: shown,
    // closed to the tray at the first expose, then left alone while their CPU
    // time is read.
    std::printf("\nidle for %d s after the window was closed to the tray and %d s of settling\n", idleSeconds,
                kSettleSeconds);
    std::vector<std::unique_ptr<QProcess>> idle;
    for (size_t i = 1; i < programs.size(); ++i) {
        idle.push_back(Spawn(programs[i], true));
        if (ReadMarks(*idle.back()).isEmpty()) {
            std::fprintf(stderr, "%s: no first expose reported\n", qPrintable(programs[i].label));
            return 1;
        }
    }
    const std::vector<qint64> signedOut = IdleCpuMicros(idle, idleSeconds).idle;
    for (auto& process : idle)
        Stop(*process);
    idle.clear();

    // The same hosts signed in, each on its brand's sandbox services: the
    // probe signs in through the login page on show with the sandbox's demo
    // account (a brand without accounts waits for its web page from the
    // sandbox), then closes the window to the tray.
    QTemporaryDir folder(QDir::tempPath() + "/dock-bench-XXXXXX");
    std::vector<std::unique_ptr<Sandbox>> sandboxes;
    QString target;
    for (size_t i = 2; i < programs.size(); ++i) {
        const QString brand = programs[i].label.section(' ', 0, 0);
        auto sandbox = StartSandbox(brand, folder.path());
        if (!sandbox) {
            std::fprintf(stderr, "%s\n", qPrintable(sandbox.error()));
            return 1;
        }
        QProcessEnvironment env = RootsAt((*sandbox)->root);
        if (target.isEmpty())
            target = ServiceTarget(env);
        env.insert("DOCK_STARTUP_PROBE_SIGNIN", (*sandbox)->account);
        idle.push_back(Spawn(programs[i], true, env));
        sandboxes.push_back(std::move(*sandbox));
    }
    for (size_t i = 0; i < idle.size(); ++i) {
        if (ReadMarks(*idle[i], "signed-in").isEmpty()) {
            std::fprintf(stderr, "%s: not signed in on the sandbox within a minute\n",
                         qPrintable(programs[i + 2].label));
            return 1;
        }
    }
    // Beside them, the least a signed-in client does: the bare window with a
    // tray icon calling one of those services every two seconds.
    const Program calling{"bare + tray + calls", benchDir + "/BareWindowCalling", {"--tray", "--call", target}, {}};
    if (!target.isEmpty()) {
        idle.push_back(Spawn(calling, true));
        if (ReadMarks(*idle.back()).isEmpty()) {
            std::fprintf(stderr, "%s: no first expose reported\n", qPrintable(calling.label));
            return 1;
        }
    }
    const IdleCpu signedIn = IdleCpuMicros(idle, idleSeconds);
    for (auto& process : idle)
        Stop(*process);
    sandboxes.clear();

    std::printf("%-20s %12s %12s %15s   (share of one core over %d s after %d s of settling, children summed; "
                "cores: %d)\n",
                "", "signed out", "signed in", "settling in", idleSeconds, kSettleSeconds, Bench::CoreCount());
    auto row = [&](const QString& label, const QString& out, size_t in) {
        const bool has = in < signedIn.idle.size();
        std::printf("%-20s %12s %12s %15s\n", qPrintable(label), qPrintable(out),
                    qPrintable(has ? Share(signedIn.idle[in], idleSeconds) : QString("-")),
                    qPrintable(has ? Share(signedIn.settling[in], kSettleSeconds) : QString("-")));
    };
    row(programs[1].label, Share(signedOut[0], idleSeconds), signedIn.idle.size());
    if (signedIn.idle.size() > programs.size() - 2)
        row(calling.label, "-", signedIn.idle.size() - 1);
    for (size_t i = 2; i < programs.size(); ++i)
        row(programs[i].label, Share(signedOut[i - 1], idleSeconds), i - 2);
    return 0;
}
