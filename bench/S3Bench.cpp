// Uploads and downloads one big file and many small files through S3 to a
// local moto server, with our client and, when `aws` is on PATH, with the AWS
// CLI against the same server in the same run. Rounds alternate which client
// goes first; every round removes its objects and files. Prints each figure
// for ours, the peer and their ratio, our peak memory and the server's CPU.
// Works in a fresh folder under /tmp and removes it; starts and stops its own
// moto server (the python3 on PATH must have moto and boto3).
//
//   UtilsS3Bench [big-file-MiB=1024] [small-files=1000] [rounds=2]
//                [--part-mib N] [--part-workers N] [--object-workers N]
//                [--threshold-mib N] [--memory-mib N] [--no-peer]

#include "ProcStats.h"
#include "Utils/S3.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

struct Moto {
    QString stateFile;
    std::string endpoint, ak, sk, region;
    qint64 pid = 0;

    bool Run(const QString& command, const QStringList& extra = {})
    {
        QProcess process;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("MOTO_STATE_FILE", stateFile);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start("python3", QStringList{DOCK_MOTO_SCRIPT, command} + extra);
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
        const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
        endpoint = state.value("endpoint").toString().toStdString();
        ak = state.value("access_key").toString().toStdString();
        sk = state.value("secret_key").toString().toStdString();
        region = state.value("region").toString().toStdString();
        pid = qint64(state.value("pid").toDouble());
        return true;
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
    int readTimeout = 60; // seconds without an answer before the peer gives up on a request

    bool Run(const PeerSettings& settings, const QStringList& args) const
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
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, QStringList{"--endpoint-url", endpoint, "--cli-read-timeout", QString::number(readTimeout),
                                           "s3", "cp", "--only-show-errors"} +
                                   args);
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
};

struct Options {
    qint64 bigSize = 1024 * MiB;
    int smallCount = 1000;
    int rounds = 2;
    bool peer = true;
    S3::Timing timing;
};

Options Parse(const QStringList& args)
{
    Options options;
    QStringList plain;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const qint64 next = args.value(i + 1).toLongLong();
        if (a == "--no-peer")
            options.peer = false;
        else if (a == "--part-mib")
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
    std::vector<double> seconds, serverCores, serverCpu; // serverCpu: the server's CPU seconds for the step
    int failed = 0;

    void Add(double time, double cores, double cpu)
    {
        seconds.push_back(time);
        serverCores.push_back(cores);
        serverCpu.push_back(cpu);
    }
    // A step that ran but whose result turned out wrong.
    void Retract()
    {
        if (seconds.empty())
            return;
        seconds.pop_back();
        serverCores.pop_back();
        serverCpu.pop_back();
        ++failed;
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
void WaitServerIdle(qint64 pid)
{
    QElapsedTimer clock;
    clock.start();
    for (qint64 before = Bench::CpuMs(pid); before >= 0 && clock.elapsed() < 600000;) {
        QThread::msleep(250);
        const qint64 now = Bench::CpuMs(pid);
        if (now < 0 || now - before < 25)
            break;
        before = now;
    }
    if (clock.elapsed() > 2000)
        std::printf("  (waited %.0f s for the server to go idle)\n", clock.elapsed() / 1000.0);
}

QString SideText(const Side& side)
{
    return side.seconds.empty() ? QStringLiteral("FAILED") : QString::number(Median(side.seconds), 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = Parse(app.arguments());
    S3::Timing::Set(options.timing);
    const S3::Timing& t = options.timing;
    std::printf("cores: %d\n", Bench::CoreCount());
    std::printf("our settings: parts of %lld MiB from %lld MiB, %d parallel parts, %d parallel objects, "
                "%lld MiB of file bytes in memory\n",
                (long long)(t.partSize / MiB), (long long)(t.multipartThreshold / MiB), t.partWorkers,
                t.objectWorkers, (long long)(t.uploadMemory / MiB));

    Peer peer;
    if (options.peer)
        peer.program = QStandardPaths::findExecutable("aws");
    if (peer.program.isEmpty())
        std::printf("peer: `aws` not found on PATH (or --no-peer): our figures alone\n");
    else
        std::printf("peer: %s (%s)\n", qPrintable(peer.program), qPrintable(PeerVersion(peer.program)));

    // Per round: the big file and its copy, the small files and their copies;
    // the server keeps its copy of each, twice for a multipart assembly.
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
    Moto moto;
    moto.stateFile = work.filePath("moto/state.json");
    if (!moto.Start()) {
        std::fprintf(stderr, "moto did not start\n");
        return 2;
    }
    peer.endpoint = QString::fromStdString(moto.endpoint);
    peer.env = QProcessEnvironment::systemEnvironment();
    peer.env.insert("AWS_ACCESS_KEY_ID", QString::fromStdString(moto.ak));
    peer.env.insert("AWS_SECRET_ACCESS_KEY", QString::fromStdString(moto.sk));
    peer.env.insert("AWS_DEFAULT_REGION", QString::fromStdString(moto.region));
    peer.configFile = work.filePath("aws-config");
    // The limit ours gives the store to join the big file's parts: with the
    // peer's own 60 s, a loaded moto still joining makes the peer repeat the
    // completion (and wait for both) or give up, which measures its timeout.
    peer.readTimeout = int(t.requestTimeout.count() + (options.bigSize + t.partSize - 1) / t.partSize);
    peer.env.insert("AWS_CONFIG_FILE", peer.configFile);
    peer.env.insert("AWS_SHARED_CREDENTIALS_FILE", work.filePath("aws-credentials"));

    const std::string bucket = "dock-bench";
    const QString s3Bucket = "s3://" + QString::fromStdString(bucket) + "/";
    int rc = 0;
    std::map<std::string, Figure> figures;
    std::vector<std::string> order;
    do {
        if (!moto.Run("bucket", {QString::fromStdString(bucket)})) {
            rc = 2;
            break;
        }
        S3::Init();
        const auto auth = S3::Auth::New(moto.ak, moto.sk, moto.endpoint, moto.region, false);

        // Times one step; `ours` also takes our peak memory. A failed step
        // counts as failed in its figure, and the run goes on.
        auto measure = [&](const std::string& name, bool ours, const std::function<bool()>& step) {
            if (std::find(order.begin(), order.end(), name) == order.end())
                order.push_back(name);
            Figure& figure = figures[name];
            Side& side = ours ? figure.ours : figure.peer;
            WaitServerIdle(moto.pid);
            if (ours)
                Bench::ResetPeakRss();
            const qint64 serverBefore = Bench::CpuMs(moto.pid);
            QElapsedTimer clock;
            clock.start();
            const bool ok = step();
            const double seconds = std::max<qint64>(clock.elapsed(), 1) / 1000.0;
            const double serverCpu = double(Bench::CpuMs(moto.pid) - serverBefore) / 1000.0;
            const double serverCores = serverCpu / seconds;
            std::printf("  %-34s %-5s %8.2f s   server %.2f cores, %.2f CPU s%s\n", name.c_str(),
                        ours ? "ours" : "peer", seconds, serverCores, serverCpu, ok ? "" : "   FAILED");
            std::fflush(stdout);
            if (!ok) {
                ++side.failed;
                return false;
            }
            side.Add(seconds, serverCores, serverCpu);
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
                ok &= measure(bigName, false, [&] { return peer.Run(bigUp, {big, bigUrl}); });
                bigDownOk = measure(bigDownName, false, [&] { return peer.Run(bigDown, {bigUrl, bigCopy}); });
                ok &= measure(smallName, false, [&] { return peer.Run(small, {"--recursive", smallDir, smallUrl}); });
                smallDownOk = measure(smallDownName, false,
                                      [&] { return peer.Run(small, {"--recursive", smallUrl, backDir}); });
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

        // The sources, written once and read by every round.
        bool ok = WriteFile(work.filePath("big.src"), options.bigSize, 7) && QDir().mkpath(work.filePath("small"));
        QRandomGenerator random(11);
        for (int i = 0; ok && i < options.smallCount; ++i)
            ok = WriteFile(work.filePath(QString("small/%1.bin").arg(i, 5, 10, QChar('0'))),
                           random.bounded(1024, 64 * 1024), quint32(i));
        for (int round = 0; ok && round < options.rounds; ++round) {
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
        if (!ok) {
            rc = 2;
            break;
        }

        std::printf("\nmedian of %d rounds, cores: %d\n", options.rounds, Bench::CoreCount());
        std::printf("%-34s %9s %9s %10s %14s %18s %20s\n", "", "ours s", "peer s", "ours/peer", "our peak MiB",
                    "server cores o/p", "server CPU s o/p");
        // A client whose every round of a figure failed shows FAILED; one that
        // failed some rounds shows the median of the others and the count.
        for (const std::string& name : order) {
            const Figure& f = figures[name];
            const bool hasPeer = !f.peer.seconds.empty() || f.peer.failed > 0;
            const bool both = !f.ours.seconds.empty() && !f.peer.seconds.empty();
            QString failures;
            if (f.ours.failed > 0)
                failures += QString("   ours FAILED %1 of %2").arg(f.ours.failed).arg(options.rounds);
            if (f.peer.failed > 0)
                failures += QString("   peer FAILED %1 of %2").arg(f.peer.failed).arg(options.rounds);
            const QString ratio =
                both ? QString::number(Median(f.ours.seconds) / Median(f.peer.seconds), 'f', 2) : QString("-");
            std::printf("%-34s %9s %9s %10s %14.1f %10.2f / %5s %11.2f / %6s%s\n", name.c_str(),
                        qPrintable(SideText(f.ours)), hasPeer ? qPrintable(SideText(f.peer)) : "-", qPrintable(ratio),
                        double(f.ourPeakKiB) / 1024, Median(f.ours.serverCores),
                        hasPeer ? qPrintable(QString::number(Median(f.peer.serverCores), 'f', 2)) : "-",
                        Median(f.ours.serverCpu),
                        hasPeer ? qPrintable(QString::number(Median(f.peer.serverCpu), 'f', 2)) : "-",
                        qPrintable(failures));
        }
    } while (false);

    moto.Run("stop");
    if (rc != 0) {
        // The server's side of the failure.
        QFile log(work.filePath("moto/moto.log"));
        if (log.open(QIODevice::ReadOnly)) {
            const QByteArray text = log.readAll();
            std::fprintf(stderr, "--- moto log (end) ---\n%s\n", text.right(4000).constData());
        }
    }
    return rc;
}
