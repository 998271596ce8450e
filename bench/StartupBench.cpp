// Start-up of the tray host of each brand beside bare Qt programs: the time
// from starting the process until the page of its first tab is in use (its
// sign-in form painted under its sheet and taking input, or, for Zentiq, its
// service page loaded from the Zentiq sandbox), beside a bare window with a
// tray icon and a bare web view loading the same page; and the time to the
// window's first expose. The bench runs probed twins of the hosts
// (<Brand>TrayDockProbed), whose probe it turns on through
// "DOCK_STARTUP_PROBE". Then the CPU time of idle hosts closed to the tray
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
#include <cstring>
#include <expected>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// What a program shows first and so when it is in use.
enum class Page {
    Window, // a bare window: at its first expose
    Form,   // a host's sign-in form: "usable"
    Web,    // a web page: "usable", once loaded
};

struct Program {
    Program(const QString& label, const QString& path, const QStringList& args, Page page = Page::Window)
        : label(label)
        , path(path)
        , args(args)
        , page(page)
    {
    }

    QString label;
    QString path;
    QStringList args;
    Page page;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QMap<QString, std::vector<double>> marks; // step -> ms of each run
};

// The host's first tab shows a web page from its service, no sign-in form.
bool WebBrand(const QString& brand)
{
    return brand == QLatin1String("Zentiq");
}

QString UsableMark(const Program& program)
{
    return program.page == Page::Window ? QStringLiteral("exposed") : QStringLiteral("usable");
}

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

// A program started with the probe on; the process is running when Spawn
// returns.
struct Running {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    bool reaped = false;
};

// `closeAt`: the mark at which the program closes its window to the tray
// (empty: never). `reaped`: run below a subreaper of its own (this program
// with "--reap"), so that the CPU time of all it starts, those that end
// included, can be read from that process (Bench::TreeCpuMicros).
Running Spawn(const Program& program, const QString& closeAt, bool reaped, QProcessEnvironment env)
{
    Running running;
    running.reaped = reaped;
    QProcess& process = *running.process;
    if (!closeAt.isEmpty())
        env.insert("DOCK_STARTUP_PROBE_CLOSE", closeAt);
    // The web engine refuses to start as root with its sandbox on.
    if (geteuid() == 0)
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("DOCK_STARTUP_PROBE", QString::number(SteadyMicros()));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    if (reaped)
        process.start(QCoreApplication::applicationFilePath(), QStringList{"--reap", program.path} + program.args);
    else
        process.start(program.path, program.args);
    return running;
}

Running Spawn(const Program& program, const QString& closeAt = QString(), bool reaped = false)
{
    return Spawn(program, closeAt, reaped, program.env);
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

void Stop(Running& running)
{
    if (!running.reaped)
        return Stop(*running.process);
    // The reaper kills the program on SIGTERM and ends once all it started
    // has ended.
    running.process->terminate();
    if (!running.process->waitForFinished(30000))
        Stop(*running.process);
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

// The groups of the settings the sandbox wrote.
QJsonObject SettingsGroups(const QProcessEnvironment& env)
{
    QFile file(env.value("DOCK_SETTINGS_DIR") + "/settings.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("groups").toObject();
}

// "host:port" of the first gRPC service named in the settings the sandbox
// wrote (a brand group's "ServiceHost" and "ServicePort"); empty if none.
QString ServiceTarget(const QProcessEnvironment& env)
{
    const QJsonObject groups = SettingsGroups(env);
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

// CPU time each reaped program and all it started used while it settled,
// then over `seconds`; a helper that ended meanwhile counts what it used.
IdleCpu IdleCpuMicros(const std::vector<Running>& programs, int seconds)
{
    auto read = [&] {
        std::vector<qint64> micros;
        for (const Running& running : programs)
            micros.push_back(Bench::TreeCpuMicros(running.process->processId()));
        return micros;
    };
    const std::vector<qint64> closed = read();
    QThread::sleep(kSettleSeconds);
    const std::vector<qint64> settled = read();
    QThread::sleep(static_cast<unsigned long>(seconds));
    const std::vector<qint64> end = read();
    IdleCpu used;
    auto span = [](qint64 from, qint64 to) { return from < 0 || to < 0 ? -1 : to - from; };
    for (size_t i = 0; i < programs.size(); ++i) {
        used.settling.push_back(span(closed[i], settled[i]));
        used.idle.push_back(span(settled[i], end[i]));
    }
    return used;
}

QString Share(qint64 micros, int seconds)
{
    return micros < 0 || seconds <= 0 ? QString("-")
                                      : QString("%1 %").arg(100.0 * double(micros) / (seconds * 1e6), 0, 'f', 3);
}

} // namespace

int main(int argc, char** argv)
{
    // This program run as the subreaper of one program it starts (Spawn).
    if (argc > 2 && std::strcmp(argv[1], "--reap") == 0)
        return Bench::RunReaped(argv + 2);

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = std::max(1, args.value(1, "10").toInt());
    const int idleSeconds = std::max(0, args.value(2, "60").toInt());

    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DOCK_REGISTRY_ROOT")) {
        std::fprintf(stderr,
                     "run it with an X server and private folders:\n"
                     "  Testing/Display/xvfb-exec Testing/Main/run-isolated %s [runs] [idle-seconds]\n",
                     argv[0]);
        return 2;
    }

    const QString benchDir = QCoreApplication::applicationDirPath();
    const QStringList brands = QString(DOCK_BENCH_BRANDS).split(',', Qt::SkipEmptyParts);
    std::vector<Program> programs = {
        {"bare window", benchDir + "/BareWindow", QStringList()},
        {"bare window + tray", benchDir + "/BareWindow", QStringList{"--tray"}},
    };
    for (const QString& brand : brands) {
        programs.emplace_back(brand + " host", QString(DOCK_BENCH_APP_DIR) + "/" + brand + "TrayDockProbed",
                              QStringList(), WebBrand(brand) ? Page::Web : Page::Form);
    }

    // A web page comes from its brand's sandbox services, for the host and
    // for the bare web view that loads the same page.
    QTemporaryDir startFolder(QDir::tempPath() + "/dock-bench-start-XXXXXX");
    std::unique_ptr<Sandbox> pageSandbox;
    const size_t hosts = 2;
    size_t bareWeb = programs.size();
    for (size_t i = hosts; i < programs.size(); ++i) {
        if (programs[i].page != Page::Web)
            continue;
        const QString brand = programs[i].label.section(' ', 0, 0);
        auto sandbox = StartSandbox(brand, startFolder.path());
        if (!sandbox) {
            std::fprintf(stderr, "%s\n", qPrintable(sandbox.error()));
            return 1;
        }
        programs[i].env = RootsAt((*sandbox)->root);
        const QString url = SettingsGroups(programs[i].env).value(brand).toObject().value("PageUrl").toString();
        if (url.isEmpty()) {
            std::fprintf(stderr, "the %s sandbox set no page address\n", qPrintable(brand));
            return 1;
        }
        std::printf("%s page: %s (the %s sandbox)\n", qPrintable(brand), qPrintable(url), qPrintable(brand));
        bareWeb = programs.size();
        programs.emplace_back("bare web view + tray", benchDir + "/BareWebView", QStringList{"--tray", "--url", url},
                              Page::Web);
        pageSandbox = std::move(*sandbox);
        break; // one page, one baseline
    }

    std::printf("cores: %d, display %s, %d runs after one warm-up run each\n", Bench::CoreCount(),
                qPrintable(qEnvironmentVariable("DISPLAY")), runs);
    for (int run = 0; run <= runs; ++run) {
        // Each run starts the programs in another order, so none always goes
        // first on a busy machine.
        for (size_t i = 0; i < programs.size(); ++i) {
            Program& program = programs[(i + size_t(run)) % programs.size()];
            Running running = Spawn(program);
            const QMap<QString, double> marks = ReadMarks(*running.process, UsableMark(program));
            Stop(running);
            if (marks.isEmpty()) {
                std::fprintf(stderr, "%s: no %s reported within a minute\n", qPrintable(program.label),
                             qPrintable(UsableMark(program)));
                return 1;
            }
            if (run == 0)
                continue; // warm-up: page cache, font cache, first settings files
            for (auto it = marks.cbegin(); it != marks.cend(); ++it)
                program.marks[it.key()].push_back(it.value());
        }
    }
    pageSandbox.reset();

    // In use: a bare window once exposed, the rest at their "usable" mark.
    auto usable = [&](const Program& program) { return Median(program.marks.value(UsableMark(program))); };
    const double bareTray = Median(programs[1].marks.value("exposed"));
    const double bareWebUsable = bareWeb < programs.size() ? usable(programs[bareWeb]) : 0;
    std::printf("\nmedian ms from process start, cores: %d\n", Bench::CoreCount());
    std::printf("usable: the first tab's page in use (sign-in form painted under its sheet and taking input, or web "
                "page loaded); /base: against the bare window + tray's expose, the Zentiq host against the bare web "
                "view's page\n");
    std::printf("%-22s %8s %7s %9s %11s   %s\n", "", "usable", "/base", "exposed", "/bare+tray", "steps (ms)");
    for (size_t i = 0; i < programs.size(); ++i) {
        const Program& program = programs[i];
        const double exposed = Median(program.marks.value("exposed"));
        QString inUse = "-", ratio = "-";
        if (program.page != Page::Window) {
            const double ms = usable(program);
            const double base = program.page == Page::Web && i != bareWeb ? bareWebUsable : bareTray;
            inUse = QString::number(ms, 'f', 0);
            if (base > 0)
                ratio = QString::number(ms / base, 'f', 2);
        }
        // The steps in the order they happened.
        std::vector<std::pair<double, QString>> steps;
        for (auto it = program.marks.cbegin(); it != program.marks.cend(); ++it)
            if (it.key() != "exposed" && it.key() != "usable")
                steps.push_back({Median(it.value()), it.key()});
        std::sort(steps.begin(), steps.end());
        QString line;
        for (const auto& [ms, step] : steps)
            line += QString(" %1 %2").arg(step).arg(ms, 0, 'f', 0);
        std::printf("%-22s %8s %7s %9.0f %11.2f  %s\n", qPrintable(program.label), qPrintable(inUse), qPrintable(ratio),
                    exposed, exposed / bareTray, qPrintable(line));
    }

    if (idleSeconds == 0)
        return 0;
    // Every host and the bare window with a tray icon, side by side: shown,
    // closed to the tray once in use, then left alone while their CPU time
    // is read. Signed out no service answers, so a web page never comes: the
    // host with one goes to the tray at its first expose.
    std::printf("\nidle for %d s after the window was closed to the tray and %d s of settling\n", idleSeconds,
                kSettleSeconds);
    std::vector<size_t> idlePrograms = {1};
    for (size_t i = hosts; i < programs.size(); ++i)
        if (i != bareWeb)
            idlePrograms.push_back(i);
    std::vector<Running> idle;
    for (const size_t i : idlePrograms) {
        const Program& program = programs[i];
        const QString closeAt = program.page == Page::Form ? UsableMark(program) : QStringLiteral("exposed");
        idle.push_back(Spawn(program, closeAt, true, QProcessEnvironment::systemEnvironment()));
        if (ReadMarks(*idle.back().process, closeAt).isEmpty()) {
            std::fprintf(stderr, "%s: no %s reported\n", qPrintable(program.label), qPrintable(closeAt));
            return 1;
        }
    }
    const std::vector<qint64> signedOut = IdleCpuMicros(idle, idleSeconds).idle;
    for (Running& running : idle)
        Stop(running);
    idle.clear();

    // The same hosts signed in, each on its brand's sandbox services: once
    // its page is in use the probe signs in through the login page on show
    // with the sandbox's demo account (a brand without accounts is in use
    // once its web page from the sandbox has loaded), then closes the window
    // to the tray.
    QTemporaryDir folder(QDir::tempPath() + "/dock-bench-XXXXXX");
    std::vector<std::unique_ptr<Sandbox>> sandboxes;
    QString target;
    for (size_t n = 1; n < idlePrograms.size(); ++n) {
        const Program& program = programs[idlePrograms[n]];
        const QString brand = program.label.section(' ', 0, 0);
        auto sandbox = StartSandbox(brand, folder.path());
        if (!sandbox) {
            std::fprintf(stderr, "%s\n", qPrintable(sandbox.error()));
            return 1;
        }
        QProcessEnvironment env = RootsAt((*sandbox)->root);
        if (target.isEmpty())
            target = ServiceTarget(env);
        env.insert("DOCK_STARTUP_PROBE_SIGNIN", (*sandbox)->account);
        idle.push_back(Spawn(program, "usable", true, env));
        sandboxes.push_back(std::move(*sandbox));
    }
    for (size_t n = 0; n < idle.size(); ++n) {
        if (ReadMarks(*idle[n].process, "signed-in").isEmpty()) {
            std::fprintf(stderr, "%s: not signed in on the sandbox within a minute\n",
                         qPrintable(programs[idlePrograms[n + 1]].label));
            return 1;
        }
    }
    // Beside them, the least a signed-in client does: the bare window with a
    // tray icon calling one of those services every two seconds.
    const Program calling("bare + tray + calls", benchDir + "/BareWindowCalling", {"--tray", "--call", target});
    if (!target.isEmpty()) {
        idle.push_back(Spawn(calling, "exposed", true));
        if (ReadMarks(*idle.back().process).isEmpty()) {
            std::fprintf(stderr, "%s: no first expose reported\n", qPrintable(calling.label));
            return 1;
        }
    }
    const IdleCpu signedIn = IdleCpuMicros(idle, idleSeconds);
    for (Running& running : idle)
        Stop(running);
    sandboxes.clear();

    std::printf("%-22s %12s %12s %15s   (share of one core over %d s after %d s of settling, with every process "
                "it started, ended ones included; cores: %d)\n",
                "", "signed out", "signed in", "settling in", idleSeconds, kSettleSeconds, Bench::CoreCount());
    auto row = [&](const QString& label, const QString& out, size_t in) {
        const bool has = in < signedIn.idle.size();
        std::printf("%-22s %12s %12s %15s\n", qPrintable(label), qPrintable(out),
                    qPrintable(has ? Share(signedIn.idle[in], idleSeconds) : QString("-")),
                    qPrintable(has ? Share(signedIn.settling[in], kSettleSeconds) : QString("-")));
    };
    const size_t hostCount = idlePrograms.size() - 1;
    row(programs[1].label, Share(signedOut[0], idleSeconds), signedIn.idle.size());
    if (signedIn.idle.size() > hostCount)
        row(calling.label, "-", signedIn.idle.size() - 1);
    for (size_t n = 1; n < idlePrograms.size(); ++n)
        row(programs[idlePrograms[n]].label, Share(signedOut[n], idleSeconds), n - 1);
    return 0;
}
