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

// The AWS CLI against the same server: the endpoint on its command line, the
// key in its environment, and config files pointed into the work folder so
// nothing in the user's home is read or written.
struct Peer {
    QString program;
    QProcessEnvironment env;
    QString endpoint;

    bool Run(const QStringList& args) const
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, QStringList{"--endpoint-url", endpoint, "s3", "cp", "--only-show-errors"} + args);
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

// One measured figure: seconds per round for each client.
struct Figure {
    std::vector<double> ours, peer;
    qint64 ourPeakKiB = 0;
    std::vector<double> serverCoresOurs, serverCoresPeer;
    std::vector<double> serverCpuOurs, serverCpuPeer; // the server's CPU seconds for the step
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
    peer.env.insert("AWS_CONFIG_FILE", work.filePath("aws-config"));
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

        // Times one step; `ours` also takes our peak memory.
        auto measure = [&](const std::string& name, bool ours, const std::function<bool()>& step) {
            if (std::find(order.begin(), order.end(), name) == order.end())
                order.push_back(name);
            Figure& figure = figures[name];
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
            if (!ok)
                return false;
            (ours ? figure.ours : figure.peer).push_back(seconds);
            (ours ? figure.serverCoresOurs : figure.serverCoresPeer).push_back(serverCores);
            (ours ? figure.serverCpuOurs : figure.serverCpuPeer).push_back(serverCpu);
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
            bool ok = true;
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
                ok = measure(bigName, true, [&] {
                         return check(S3::Upload(Sync::Context::New(), auth,
                                                 S3::UploadObject::New(big.toStdString(), bucket, bigKey), nullptr));
                     }) &&
                     measure("down" + bigName.substr(2), true, [&] {
                         return check(S3::Download(Sync::Context::New(), auth,
                                                   S3::DownloadObject::New(bucket, bigKey, bigCopy.toStdString(),
                                                                           options.bigSize),
                                                   nullptr));
                     }) &&
                     measure(smallName, true,
                             [&] { return check(S3::Upload(Sync::Context::New(), auth, uploads, nullptr)); }) &&
                     measure("down" + smallName.substr(2), true,
                             [&] { return check(S3::Download(Sync::Context::New(), auth, downloads, nullptr)); });
            } else {
                const QString bigUrl = s3Bucket + QString::fromStdString(bigKey);
                const QString smallUrl = s3Bucket + QString::fromStdString(smallPrefix);
                ok = measure(bigName, false, [&] { return peer.Run({big, bigUrl}); }) &&
                     measure("down" + bigName.substr(2), false, [&] { return peer.Run({bigUrl, bigCopy}); }) &&
                     measure(smallName, false, [&] { return peer.Run({"--recursive", smallDir, smallUrl}); }) &&
                     measure("down" + smallName.substr(2), false,
                             [&] { return peer.Run({"--recursive", smallUrl, backDir}); });
            }
            if (ok && Md5(big) != Md5(bigCopy)) {
                std::fprintf(stderr, "the downloaded copy of the big file differs\n");
                ok = false;
            }
            if (ok && QDir(backDir).entryList(QDir::Files).size() != options.smallCount) {
                std::fprintf(stderr, "small files missing after the download\n");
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
            if (peerFirst)
                ok = runClient(false, round);
            ok = ok && runClient(true, round);
            if (ok && !peerFirst && !peer.program.isEmpty())
                ok = runClient(false, round);
        }
        if (!ok) {
            rc = 1;
            break;
        }

        std::printf("\nmedian of %d rounds, cores: %d\n", options.rounds, Bench::CoreCount());
        std::printf("%-34s %9s %9s %10s %14s %18s %20s\n", "", "ours s", "peer s", "ours/peer", "our peak MiB",
                    "server cores o/p", "server CPU s o/p");
        for (const std::string& name : order) {
            const Figure& f = figures[name];
            const double ours = Median(f.ours), theirs = Median(f.peer);
            if (f.peer.empty())
                std::printf("%-34s %9.2f %9s %10s %14.1f %18.2f %20.2f\n", name.c_str(), ours, "-", "-",
                            double(f.ourPeakKiB) / 1024, Median(f.serverCoresOurs), Median(f.serverCpuOurs));
            else
                std::printf("%-34s %9.2f %9.2f %10.2f %14.1f %10.2f / %5.2f %11.2f / %6.2f\n", name.c_str(), ours,
                            theirs, ours / theirs, double(f.ourPeakKiB) / 1024, Median(f.serverCoresOurs),
                            Median(f.serverCoresPeer), Median(f.serverCpuOurs), Median(f.serverCpuPeer));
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
