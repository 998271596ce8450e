// Uploads and downloads one big file and many small files through S3 to a
// local server, with our client and, when `aws` is on PATH, with the AWS CLI
// against the same server in the same run. The servers are the test kit's:
// moto, and Swift's S3 layer (--store moto|swift|both, both by default, one
// after the other). Rounds alternate which client goes first; every round
// removes its objects and files. Prints, per store, each figure for ours and
// the peer (with the peer's start-up apart), our peak memory and the server's
// CPU. Works in a fresh folder under /tmp and removes it; starts and stops the
// servers itself (the python3 on PATH must have moto and boto3; Swift runs
// under Debian's python3).
//
//   UtilsS3Bench [big-file-MiB=1024] [small-files=1000] [rounds=2]
//                [--store moto|swift|both] [--part-mib N] [--part-workers N]
//                [--object-workers N] [--threshold-mib N] [--memory-mib N]
//                [--no-peer]

#include "MotoFixture.h"
#include "ProcStats.h"
#include "Utils/S3.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr qint64 MiB = 1 << 20;

bool WriteFile(const QString& path, qint64 size, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(4 * MiB, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
    for (qint64 left = size, n = 0; left > 0; left -= n, ++seed) {
        n = std::min<qint64>(left, block.size());
        reinterpret_cast<quint32*>(block.data())[0] = seed; // no two blocks alike
        if (file.write(block.constData(), n) != n)
            return false;
    }
    return true;
}

QByteArray Md5(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}

// One S3 server of the test kit, started by its fixture script with the
// state file in the work folder: moto (one process), or Swift's S3 layer
// (memcached and four servers, each a process of its own).
struct Store {
    QString name;
    QString python, script;
    QString stateVariable, stateFile;
    QStringList logs; // the server's logs, beside the state file
    TestKit::StoreState state;
    QList<qint64> pids;

    bool Run(const QString& command) const
    {
        QProcess process;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(stateVariable, stateFile);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(python, {script, command});
        return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    bool Start()
    {
        if (!Run("start"))
            return false;
        QFile file(stateFile);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        state.endpoint = object.value("endpoint").toString();
        state.accessKey = object.value("access_key").toString();
        state.secretKey = object.value("secret_key").toString();
        state.region = object.value("region").toString();
        state.pid = object.value("pid").toVariant().toLongLong();
        pids.clear();
        for (const QJsonValue& pid : object.value("pids").toArray())
            pids << pid.toVariant().toLongLong();
        if (pids.isEmpty())
            pids << state.pid;
        return !state.endpoint.isEmpty();
    }

    // CPU used so far by all the server's processes; -1 once one has gone.
    qint64 CpuMs() const
    {
        qint64 total = 0;
        for (const qint64 pid : pids) {
            const qint64 each = Bench::CpuMs(pid);
            if (each < 0)
                return -1;
            total += each;
        }
        return total;
    }

    // The end of each log; read before "stop", which removes Swift's folder.
    QString LogTail() const
    {
        QString text;
        for (const QString& log : logs) {
            QFile file(QFileInfo(stateFile).dir().filePath(log));
            if (file.open(QIODevice::ReadOnly))
                text += QString("--- %1 log %2 (end) ---\n%3\n")
                            .arg(name, log, QString::fromUtf8(file.readAll().right(3000)));
        }
        return text;
    }
};

// How the peer moves one step's files: written into its config file before
// the step, so it sends the requests ours sends.
struct PeerSettings {
    qint64 threshold = 0; // files from this size go in ranged parts
    qint64 partSize = 0;
    int parallel = 1;
};

// The AWS CLI against the same server: the endpoint on its command line, the
// key in its environment, and config files pointed into the work folder so
// nothing in the user's home is read or written.
struct Peer {
    QString program;
    QProcessEnvironment env;
    QString endpoint;
    QString configFile;
    QString startProbe;   // a local file the start-only step names
    int readTimeout = 60; // seconds without an answer before the peer gives up on a request

    bool Run(const PeerSettings& settings, const QStringList& args, bool quiet = false) const
    {
        QFile config(configFile);
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        config.write(QString("[default]\ns3 =\n"
                             "  max_concurrent_requests = %1\n"
                             "  multipart_threshold = %2\n"
                             "  multipart_chunksize = %3\n")
                         .arg(settings.parallel)
                         .arg(settings.threshold)
                         .arg(settings.partSize)
                         .toUtf8());
        config.close();
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(quiet ? QProcess::ForwardedErrorChannel : QProcess::ForwardedChannels);
        if (quiet)
            process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, QStringList{"--endpoint-url", endpoint, "--cli-read-timeout",
                                           QString::number(readTimeout), "s3", "cp", "--only-show-errors"} +
                                   args);
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // The peer's start alone, in the step's settings: an upload with
    // --dryrun loads the interpreter, its modules and the service model and
    // builds the client and the transfer, then sends no request.
    bool Start(const PeerSettings& settings, const QString& bucketUrl) const
    {
        return Run(settings, {"--dryrun", startProbe, bucketUrl + "start-probe"}, true);
    }
};

struct Options {
    qint64 bigSize = 1024 * MiB;
    int smallCount = 1000;
    int rounds = 2;
    bool peer = true;
    QStringList stores{"moto", "swift"};
    S3::Timing timing;
};

std::optional<Options> Parse(const QStringList& args)
{
    Options options;
    QStringList plain;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const qint64 next = args.value(i + 1).toLongLong();
        if (a == "--no-peer")
            options.peer = false;
        else if (a == "--store") {
            const QString store = args.value(++i);
            if (store == "both")
                options.stores = QStringList{"moto", "swift"};
            else if (store == "moto" || store == "swift")
                options.stores = QStringList{store};
            else
                return std::nullopt;
        } else if (a == "--part-mib")
            options.timing.partSize = next * MiB, ++i;
        else if (a == "--part-workers")
            options.timing.partWorkers = int(next), ++i;
        else if (a == "--object-workers")
            options.timing.objectWorkers = int(next), ++i;
        else if (a == "--threshold-mib")
            options.timing.multipartThreshold = next * MiB, ++i;
        else if (a == "--memory-mib")
            options.timing.uploadMemory = next * MiB, ++i;
        else
            plain << a;
    }
    if (plain.size() > 0)
        options.bigSize = plain[0].toLongLong() * MiB;
    if (plain.size() > 1)
        options.smallCount = plain[1].toInt();
    if (plain.size() > 2)
        options.rounds = std::max(1, plain[2].toInt());
    return options;
}

// One client's rounds of one figure: the rounds that passed, and how many failed.
struct Side {
    // start: the peer's start alone before the step; serverCpu: the server's CPU seconds for the step
    std::vector<double> seconds, start, serverCores, serverCpu;
    int failed = 0;

    void Add(double time, double startTime, double cores, double cpu)
    {
        seconds.push_back(time);
        start.push_back(startTime);
        serverCores.push_back(cores);
        serverCpu.push_back(cpu);
    }
    // A step that ran but whose result turned out wrong.
    void Retract()
    {
        if (seconds.empty())
            return;
        seconds.pop_back();
        start.pop_back();
        serverCores.pop_back();
        serverCpu.pop_back();
        ++failed;
    }
    // Each round's step less the start measured just before it.
    std::vector<double> Net() const
    {
        std::vector<double> net;
        for (size_t i = 0; i < seconds.size(); ++i)
            net.push_back(seconds[i] - start[i]);
        return net;
    }
};

struct Figure {
    Side ours, peer;
    qint64 ourPeakKiB = 0;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What `aws --version` says of itself: the figures hold for that version.
QString PeerVersion(const QString& program)
{
    QProcess process;
    process.start(program, {QStringLiteral("--version")});
    if (!process.waitForFinished(60000))
        return QStringLiteral("version unknown");
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

// Waits until the server has finished what earlier steps left it (a client
// that gave up leaves the server serving its requests), so that a step is
// measured on an idle server and objects are not removed while still read.
void WaitServerIdle(const Store& store)
{
    QElapsedTimer clock;
    clock.start();
    for (qint64 before = store.CpuMs(); before >= 0 && clock.elapsed() < 600000;) {
        QThread::msleep(250);
        const qint64 now = store.CpuMs();
        if (now < 0 || now - before < 25)
            break;
        before = now;
    }
    if (clock.elapsed() > 2000)
        std::printf("  (waited %.0f s for the server to go idle)\n", clock.elapsed() / 1000.0);
}

QString Seconds(const std::vector<double>& values)
{
    return values.empty() ? QStringLiteral("FAILED") : QString::number(Median(values), 'f', 2);
}

QString Ratio(const std::vector<double>& ours, const std::vector<double>& peer)
{
    return ours.empty() || peer.empty() || Median(peer) <= 0 ? QStringLiteral("-")
                                                             : QString::number(Median(ours) / Median(peer), 'f', 2);
}

// The rounds against one store; its table goes to `table`. 0 when every step
// passed, 1 when some failed, 2 when the store could not be set up.
int RunStore(Store& store, const Options& options, Peer& peer, const QTemporaryDir& work, QString& table)
{
    const S3::Timing& t = options.timing;
    std::printf("\n=== %s ===\n", qPrintable(store.name));
    std::fflush(stdout); // before the fixture's own lines
    if (!store.Start()) {
        std::fprintf(stderr, "%s did not start\n", qPrintable(store.name));
        table = QString("%1: did not start\n").arg(store.name);
        return 2;
    }
    QStringList pids;
    for (const qint64 pid : store.pids)
        pids << QString::number(pid);
    std::printf("%s: %s %s\n", qPrintable(store.name),
                pids.size() == 1 ? "server pid" : "server processes (their CPU summed):", qPrintable(pids.join(' ')));
    peer.endpoint = store.state.endpoint;
    peer.env.insert("AWS_ACCESS_KEY_ID", store.state.accessKey);
    peer.env.insert("AWS_SECRET_ACCESS_KEY", store.state.secretKey);
    peer.env.insert("AWS_DEFAULT_REGION", store.state.region);

    const std::string bucket = "dock-bench";
    const QString s3Bucket = "s3://" + QString::fromStdString(bucket) + "/";
    int rc = 0;
    std::map<std::string, Figure> figures;
    std::vector<std::string> order;
    do {
        if (const auto made = TestKit::CreateBucket(store.state, QString::fromStdString(bucket)); !made) {
            std::fprintf(stderr, "%s\n", qPrintable(made.error()));
            rc = 2;
            break;
        }
        const auto auth = S3::Auth::New(store.state.accessKey.toStdString(), store.state.secretKey.toStdString(),
                                        store.state.endpoint.toStdString(), store.state.region.toStdString(), false);

        // Times one step; `ours` also takes our peak memory, and a peer step
        // its start alone just before (`start`). A failed step counts as
        // failed in its figure, and the run goes on.
        auto measure = [&](const std::string& name, bool ours, const std::function<bool()>& step,
                           const std::function<bool()>& start = nullptr) {
            if (std::find(order.begin(), order.end(), name) == order.end())
                order.push_back(name);
            Figure& figure = figures[name];
            Side& side = ours ? figure.ours : figure.peer;
            WaitServerIdle(store);
            double startSeconds = 0;
            bool startOk = true;
            if (start) {
                QElapsedTimer clock;
                clock.start();
                startOk = start();
                startSeconds = clock.elapsed() / 1000.0;
            }
            if (ours)
                Bench::ResetPeakRss();
            const qint64 serverBefore = store.CpuMs();
            QElapsedTimer clock;
            clock.start();
            const bool ok = step();
            const double seconds = std::max<qint64>(clock.elapsed(), 1) / 1000.0;
            const double serverCpu = double(store.CpuMs() - serverBefore) / 1000.0;
            const double serverCores = serverCpu / seconds;
            const QString startText =
                start ? QString(" (start %1 s%2)").arg(startSeconds, 0, 'f', 2).arg(startOk ? "" : " FAILED")
                      : QString();
            std::printf("  %-34s %-5s %8.2f s%s   server %.2f cores, %.2f CPU s%s\n", name.c_str(),
                        ours ? "ours" : "peer", seconds, qPrintable(startText), serverCores, serverCpu,
                        ok ? "" : "   FAILED");
            std::fflush(stdout);
            if (!ok || !startOk) {
                ++side.failed;
                return ok;
            }
            side.Add(seconds, startSeconds, serverCores, serverCpu);
            if (ours)
                figure.ourPeakKiB = std::max(figure.ourPeakKiB, Bench::PeakRssKiB());
            return true;
        };
        auto clearBucket = [&] {
            if (const auto listed = S3::ListObjects(auth, bucket, ""))
                for (const auto& object : *listed)
                    S3::DeleteObject(auth, bucket, object.key);
        };

        // The same work for both clients: the big file and the small files up, then down.
        auto runClient = [&](bool ours, int round) -> bool {
            const QString tag = QString("%1-%2").arg(ours ? "ours" : "peer").arg(round);
            const QString big = work.filePath("big.src");
            const QString bigCopy = work.filePath("big.copy");
            const QString smallDir = work.filePath("small");
            const QString backDir = work.filePath("back");
            const std::string bigKey = tag.toStdString() + "/big.bin";
            const std::string smallPrefix = tag.toStdString() + "/small/";
            const std::string bigName = "upload " + std::to_string(options.bigSize / MiB) + " MiB file";
            const std::string smallName = "upload " + std::to_string(options.smallCount) + " small files";
            const std::string bigDownName = "down" + bigName.substr(2);
            const std::string smallDownName = "down" + smallName.substr(2);
            // Every step runs even when one before failed (a download of what
            // did not go up fails on its own); ok says whether all passed.
            bool ok = true, bigDownOk = false, smallDownOk = false;
            if (ours) {
                std::list<S3::UploadObject::Type> uploads;
                std::list<S3::DownloadObject::Type> downloads;
                for (const QFileInfo& file : QDir(smallDir).entryInfoList(QDir::Files)) {
                    const std::string key = smallPrefix + file.fileName().toStdString();
                    uploads.push_back(S3::UploadObject::New(file.filePath().toStdString(), bucket, key));
                    downloads.push_back(S3::DownloadObject::New(
                        bucket, key, QDir(backDir).filePath(file.fileName()).toStdString(), file.size()));
                }
                auto check = [](const std::expected<void, std::string>& outcome) {
                    if (!outcome)
                        std::fprintf(stderr, "%s\n", outcome.error().c_str());
                    return bool(outcome);
                };
                ok &= measure(bigName, true, [&] {
                    return check(S3::Upload(Sync::Context::New(), auth,
                                            S3::UploadObject::New(big.toStdString(), bucket, bigKey), nullptr));
                });
                bigDownOk = measure(bigDownName, true, [&] {
                    return check(S3::Download(
                        Sync::Context::New(), auth,
                        S3::DownloadObject::New(bucket, bigKey, bigCopy.toStdString(), options.bigSize), nullptr));
                });
                ok &= measure(smallName, true,
                              [&] { return check(S3::Upload(Sync::Context::New(), auth, uploads, nullptr)); });
                smallDownOk = measure(smallDownName, true, [&] {
                    return check(S3::Download(Sync::Context::New(), auth, downloads, nullptr));
                });
            } else {
                // The peer sends what ours sends: a big file in parts of our
                // size, as many at once as ours; a download in one request
                // per object, as ours (moto answers a ranged request by
                // reading the whole object, so ranged parts of a big object
                // cost it the object's size per part); small files as many at
                // once as ours.
                const PeerSettings bigUp{t.multipartThreshold, t.partSize, t.partWorkers};
                const PeerSettings bigDown{options.bigSize + 1, t.partSize, t.partWorkers};
                const PeerSettings small{t.multipartThreshold, t.partSize, t.objectWorkers};
                const QString bigUrl = s3Bucket + QString::fromStdString(bigKey);
                const QString smallUrl = s3Bucket + QString::fromStdString(smallPrefix);
                auto start = [&](const PeerSettings& settings) {
                    return [&peer, settings, &s3Bucket] { return peer.Start(settings, s3Bucket); };
                };
                ok &= measure(
                    bigName, false,
                    [&] {
                        return peer.Run(bigUp, {big, bigUrl});
                    },
                    start(bigUp));
                bigDownOk = measure(
                    bigDownName, false,
                    [&] {
                        return peer.Run(bigDown, {bigUrl, bigCopy});
                    },
                    start(bigDown));
                ok &= measure(
                    smallName, false,
                    [&] {
                        return peer.Run(small, {"--recursive", smallDir, smallUrl});
                    },
                    start(small));
                smallDownOk = measure(
                    smallDownName, false,
                    [&] {
                        return peer.Run(small, {"--recursive", smallUrl, backDir});
                    },
                    start(small));
            }
            ok = ok && bigDownOk && smallDownOk;
            Figure& bigDown = figures[bigDownName];
            Figure& smallDown = figures[smallDownName];
            if (bigDownOk && Md5(big) != Md5(bigCopy)) {
                std::fprintf(stderr, "the downloaded copy of the big file differs: that download counts as failed\n");
                (ours ? bigDown.ours : bigDown.peer).Retract();
                ok = false;
            }
            if (smallDownOk && QDir(backDir).entryList(QDir::Files).size() != options.smallCount) {
                std::fprintf(stderr, "small files missing after the download: that download counts as failed\n");
                (ours ? smallDown.ours : smallDown.peer).Retract();
                ok = false;
            }
            QFile::remove(bigCopy);
            QDir(backDir).removeRecursively();
            clearBucket();
            return ok;
        };

        for (int round = 0; round < options.rounds; ++round) {
            std::printf("round %d\n", round + 1);
            const bool peerFirst = !peer.program.isEmpty() && round % 2 == 1;
            bool passed = true;
            if (peerFirst)
                passed &= runClient(false, round);
            passed &= runClient(true, round);
            if (!peerFirst && !peer.program.isEmpty())
                passed &= runClient(false, round);
            if (!passed)
                rc = 1;
        }

        table += QString::asprintf("%s: median of %d rounds, cores: %d\n", qPrintable(store.name), options.rounds,
                                   Bench::CoreCount());
        table += QString::asprintf("%-30s %7s %7s %8s %11s %10s %9s %18s %18s\n", "", "ours s", "peer s", "peer st s",
                                   "ours/(p-st)", "ours/peer", "peak MiB", "server cores o/p", "server CPU s o/p");
        // A client whose every round of a figure failed shows FAILED; one that
        // failed some rounds shows the median of the others and the count.
        for (const std::string& name : order) {
            const Figure& f = figures[name];
            const bool hasPeer = !f.peer.seconds.empty() || f.peer.failed > 0;
            QString failures;
            if (f.ours.failed > 0)
                failures += QString("   ours FAILED %1 of %2").arg(f.ours.failed).arg(options.rounds);
            if (f.peer.failed > 0)
                failures += QString("   peer FAILED %1 of %2").arg(f.peer.failed).arg(options.rounds);
            auto peerText = [&](const QString& text) { return hasPeer ? text : QStringLiteral("-"); };
            table += QString::asprintf(
                "%-30s %7s %7s %8s %11s %10s %9.1f %9.2f / %5s %8.2f / %6s%s\n", name.c_str(),
                qPrintable(Seconds(f.ours.seconds)), qPrintable(peerText(Seconds(f.peer.seconds))),
                qPrintable(peerText(Seconds(f.peer.start))), qPrintable(Ratio(f.ours.seconds, f.peer.Net())),
                qPrintable(Ratio(f.ours.seconds, f.peer.seconds)), double(f.ourPeakKiB) / 1024,
                Median(f.ours.serverCores), qPrintable(peerText(QString::number(Median(f.peer.serverCores), 'f', 2))),
                Median(f.ours.serverCpu), qPrintable(peerText(QString::number(Median(f.peer.serverCpu), 'f', 2))),
                qPrintable(failures));
        }
    } while (false);

    // The server's side of a failure, read before "stop" removes it.
    const QString logs = rc != 0 ? store.LogTail() : QString();
    store.Run("stop");
    if (!logs.isEmpty())
        std::fprintf(stderr, "%s", qPrintable(logs));
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> parsed = Parse(app.arguments());
    if (!parsed) {
        std::fprintf(stderr, "--store takes moto, swift or both\n");
        return 2;
    }
    const Options& options = *parsed;
    S3::Timing::Set(options.timing);
    const S3::Timing& t = options.timing;
    std::printf("cores: %d\n", Bench::CoreCount());
    std::printf("our settings: parts of %lld MiB from %lld MiB, %d parallel parts, %d parallel objects, "
                "%lld MiB of file bytes in memory\n",
                (long long)(t.partSize / MiB), (long long)(t.multipartThreshold / MiB), t.partWorkers, t.objectWorkers,
                (long long)(t.uploadMemory / MiB));

    Peer peer;
    if (options.peer)
        peer.program = QStandardPaths::findExecutable("aws");
    if (peer.program.isEmpty())
        std::printf("peer: `aws` not found on PATH (or --no-peer): our figures alone\n");
    else
        std::printf("peer: %s (%s)\n", qPrintable(peer.program), qPrintable(PeerVersion(peer.program)));

    // Per round: the big file and its copy, the small files and their copies;
    // the server keeps its copy of each, moto twice for a multipart assembly.
    // The stores run one after the other, so the largest need counts.
    const qint64 smallMax = qint64(options.smallCount) * 64 * 1024;
    const qint64 needed = 4 * options.bigSize + 3 * smallMax + 512 * MiB;
    QStorageInfo disk("/tmp");
    std::printf("free disk under /tmp: %.1f GiB, needed: %.1f GiB\n", double(disk.bytesAvailable()) / 1024 / MiB,
                double(needed) / 1024 / MiB);
    if (disk.bytesAvailable() < needed) {
        std::fprintf(stderr, "not enough free disk under /tmp: %.1f GiB short; give a smaller big file\n",
                     double(needed - disk.bytesAvailable()) / 1024 / MiB);
        return 2;
    }

    QTemporaryDir work("/tmp/dock-s3-bench-XXXXXX");
    if (!work.isValid())
        return 2;
    // moto keeps object bodies in temporary files: keep them in the work folder.
    qputenv("TMPDIR", QFile::encodeName(work.path()));
    peer.env = QProcessEnvironment::systemEnvironment();
    peer.configFile = work.filePath("aws-config");
    peer.env.insert("AWS_CONFIG_FILE", peer.configFile);
    peer.env.insert("AWS_SHARED_CREDENTIALS_FILE", work.filePath("aws-credentials"));
    peer.startProbe = work.filePath("start-probe");
    // The limit ours gives the store to join the big file's parts: with the
    // peer's own 60 s, a loaded moto still joining makes the peer repeat the
    // completion (and wait for both) or give up, which measures its timeout.
    peer.readTimeout = int(t.requestTimeout.count() + (options.bigSize + t.partSize - 1) / t.partSize);

    // The sources, written once and read by every round of every store.
    bool ok = WriteFile(work.filePath("big.src"), options.bigSize, 7) && QDir().mkpath(work.filePath("small")) &&
              WriteFile(peer.startProbe, 1, 3);
    QRandomGenerator random(11);
    for (int i = 0; ok && i < options.smallCount; ++i)
        ok = WriteFile(work.filePath(QString("small/%1.bin").arg(i, 5, 10, QChar('0'))),
                       random.bounded(1024, 64 * 1024), quint32(i));
    if (!ok) {
        std::fprintf(stderr, "could not write the files under %s\n", qPrintable(work.path()));
        return 2;
    }
    S3::Init();

    int rc = 0;
    QString tables;
    for (const QString& name : options.stores) {
        Store store;
        store.name = name;
        if (name == "moto") {
            store.python = "python3";
            store.script = DOCK_MOTO_SCRIPT;
            store.stateVariable = "MOTO_STATE_FILE";
            store.logs = QStringList{"moto.log"};
        } else {
            store.python = DOCK_SWIFT_PYTHON;
            store.script = DOCK_SWIFT_SCRIPT;
            store.stateVariable = "SWIFT_STATE_FILE";
            store.logs = QStringList{"cluster/proxy.log", "cluster/object.log"};
        }
        store.stateFile = work.filePath(name + "/state.json");
        QString table;
        rc = std::max(rc, RunStore(store, options, peer, work, table));
        tables += "\n" + table;
    }
    std::printf("%s", qPrintable(tables));
    return rc;
}
