// Uploads and downloads a 2 GiB file and 2,000 small files through S3 to a
// local moto server, printing throughput and the process's peak memory.
// Works in a fresh folder under /tmp and removes it; starts and stops its
// own moto server (the python3 on PATH must have moto and boto3).
//
//   UtilsS3Bench [big-file-MiB=2048] [small-files=2000]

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
#include <QStorageInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr qint64 MiB = 1 << 20;

qint64 PeakRssKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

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
        return true;
    }
};

void Report(const char* what, qint64 bytes, int files, qint64 ms)
{
    const double seconds = std::max<qint64>(ms, 1) / 1000.0;
    std::printf("%-28s %8.1f MiB in %7.2f s = %7.1f MiB/s, %7.1f files/s   peak RSS %6.1f MiB\n", what,
                double(bytes) / MiB, seconds, double(bytes) / MiB / seconds, files / seconds,
                double(PeakRssKiB()) / 1024.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 bigSize = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 2048) * MiB;
    const int smallCount = argc > 2 ? QByteArray(argv[2]).toInt() : 2000;

    // Source and copy of the big file, the small files twice, and the
    // server's own copy of everything (with headroom for multipart assembly).
    const qint64 needed = 5 * bigSize + 2 * qint64(smallCount) * 64 * 1024 + 512 * MiB;
    QStorageInfo disk("/tmp");
    std::printf("free disk under /tmp: %.1f GiB, needed: %.1f GiB\n", double(disk.bytesAvailable()) / 1024 / MiB,
                double(needed) / 1024 / MiB);
    if (disk.bytesAvailable() < needed) {
        std::fprintf(stderr, "not enough free disk under /tmp\n");
        return 2;
    }

    QTemporaryDir work("/tmp/dock-s3-bench-XXXXXX");
    if (!work.isValid())
        return 2;
    // moto keeps object bodies in temporary files: keep them in the work folder.
    qputenv("TMPDIR", QFile::encodeName(work.path()));
    Moto moto{work.filePath("moto/state.json")};
    if (!moto.Start()) {
        std::fprintf(stderr, "moto did not start\n");
        return 2;
    }
    const char* bucket = "dock-bench";
    int rc = 0;
    do {
        if (!moto.Run("bucket", {bucket})) {
            rc = 2;
            break;
        }
        S3::Init();
        const auto auth = S3::Auth::New(moto.ak, moto.sk, moto.endpoint, moto.region, false);
        auto run = [&](const char* what, qint64 bytes, int files, auto&& call) {
            QElapsedTimer clock;
            clock.start();
            auto outcome = call();
            if (!outcome) {
                std::fprintf(stderr, "%s failed: %s\n", what, outcome.error().c_str());
                return false;
            }
            Report(what, bytes, files, clock.elapsed());
            return true;
        };
        std::printf("start                              peak RSS %.1f MiB\n", double(PeakRssKiB()) / 1024.0);

        // A small big file first: peak memory must not grow with the size.
        bool ok = true;
        for (qint64 size : {256 * MiB, bigSize}) {
            const QString source = work.filePath("big.src");
            const QString copy = work.filePath("big.copy");
            if (!WriteFile(source, size, 7)) {
                ok = false;
                break;
            }
            const std::string key = "big/" + std::to_string(size / MiB) + "MiB.bin";
            const QByteArray label = QByteArray::number(size / MiB) + " MiB file";
            ok = run(("upload " + label).constData(), size, 1, [&] {
                     return S3::Upload(Sync::Context::New(), auth,
                                       S3::UploadObject::New(source.toStdString(), bucket, key), nullptr);
                 }) &&
                 run(("download " + label).constData(), size, 1, [&] {
                     return S3::Download(Sync::Context::New(), auth,
                                         S3::DownloadObject::New(bucket, key, copy.toStdString(), size), nullptr);
                 });
            if (ok && Md5(source) != Md5(copy)) {
                std::fprintf(stderr, "downloaded copy differs\n");
                ok = false;
            }
            QFile::remove(source);
            QFile::remove(copy);
            S3::DeleteObject(auth, bucket, key);
            if (!ok)
                break;
        }
        if (!ok) {
            rc = 1;
            break;
        }

        // Small files of 1 to 64 KiB.
        QDir().mkpath(work.filePath("small"));
        std::list<S3::UploadObject::Type> uploads;
        std::list<S3::DownloadObject::Type> downloads;
        qint64 smallBytes = 0;
        QRandomGenerator random(11);
        for (int i = 0; i < smallCount; ++i) {
            const qint64 size = random.bounded(1024, 64 * 1024);
            const QString path = work.filePath(QString("small/%1.bin").arg(i));
            WriteFile(path, size, quint32(i));
            smallBytes += size;
            const std::string key = "small/" + std::to_string(i) + ".bin";
            uploads.push_back(S3::UploadObject::New(path.toStdString(), bucket, key));
            downloads.push_back(S3::DownloadObject::New(
                bucket, key, work.filePath(QString("back/%1.bin").arg(i)).toStdString(), size));
        }
        const QByteArray label = QByteArray::number(smallCount) + " small files";
        if (!run(("upload " + label).constData(), smallBytes, smallCount,
                 [&] { return S3::Upload(Sync::Context::New(), auth, uploads, nullptr); }) ||
            !run(("download " + label).constData(), smallBytes, smallCount,
                 [&] { return S3::Download(Sync::Context::New(), auth, downloads, nullptr); })) {
            rc = 1;
            break;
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
