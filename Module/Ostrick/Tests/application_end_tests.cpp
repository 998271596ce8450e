// The end of the application object while the module works: signed in, with
// an upload packing with 7-Zip, an upload retry pausing and a download
// running, the process still ends at once with status 0, and no thread of the
// module outlives the application object. The application object ends only
// with the process, so the work runs in a child copy of this program.
#include <cstdio>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "Common/ostrick_timing.h"
#include "Common/task_queue.h"
#include "Logic/transmit/task_downloader.h"
#include "Pages/underway_widget.h"
#include "Support/Wait.h"
#include "underway_test_kit.h"

namespace OstrickTest {
namespace {

using namespace std::chrono_literals;

const char kChildVariable[] = "OSTRICK_CHILD_APPLICATION_END";
const char kChildTest[] = "ApplicationEndChild.WorkUnderWay";

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The first line of the named file under /proc, or empty.
QByteArray procLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine().trimmed();
}

// Threads of the module's pool in this process (their name is theirs).
int poolThreads()
{
    int count = 0;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += procLine("/proc/self/task/" + task + "/comm") == "ostrick-pool" ? 1 : 0;
    return count;
}

// Child processes of this one running 7-Zip (reaped or not).
int sevenZips()
{
    int count = 0;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat = procLine("/proc/" + pid + "/stat");
        // pid (comm) state ppid ...
        const int close = stat.lastIndexOf(')');
        if (close < 0 || !stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1).startsWith("osk_7z"))
            continue;
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == ::getpid())
            ++count;
    }
    return count;
}

// The first of the application object's end routines in the child.
void markTheEnd()
{
    std::printf("application ends at %lld\n", static_cast<long long>(monotonicMs()));
    std::fflush(stdout);
}

// The last of them, after the module's teardown: what of the module is left.
void reportLeftovers()
{
    // A joined thread may take a moment to leave the list.
    TestKit::WaitFor([] { return poolThreads() == 0; });
    const int threads = poolThreads();
    const int zips = sevenZips();
    std::printf("left after the end: %d pool threads, %d 7-Zip processes\n", threads, zips);
    std::fflush(stdout);
    if (threads != 0 || zips != 0)
        ::_exit(3);
}

bool sevenZipRuns()
{
    return sevenZips() > 0;
}

class ApplicationEndChild : public UnderwayTest {};

TEST_F(ApplicationEndChild, WorkUnderWay)
{
    if (qEnvironmentVariable(kChildVariable) != "1")
        GTEST_SKIP() << "runs only as the child of ApplicationEnd.WithWorkUnderWayTheProcessEndsAtOnce";
    // End routines run newest first: this one runs after the module's.
    qAddPostRoutine(reportLeftovers);
    OstrickTiming timing = OstrickTiming::Get();
    timing.retryPause = 600s;
    timing.uploadConfigAttempts = 20;
    OstrickTiming::Set(timing);
    openPage();
    fake->Set("FindTaskUploadConfig", down());

    // An upload packing with 7-Zip: a scene far too big to pack in time
    // (sparse, so it takes no room).
    const QString packing = sceneFolder("packing");
    QFile big(packing + "/big.bin");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(64) << 30));
    big.close();
    page()->slotSubmitNewRenderTask("s.max", packing, "{}", "max", false);
    ASSERT_TRUE(TestKit::WaitFor(sevenZipRuns, 20s));

    // An upload whose configuration fails over both transports and then
    // waits before its next attempt.
    page()->slotSubmitNewRenderTask("s.max", sceneFolder("retrying"), "{}", "max", true);
    ASSERT_TRUE(
        TestKit::WaitFor([&] { return fake->CallCount("FindTaskUploadConfig") >= 2 && pauseCount() >= 1; }, 20s));

    // A download from a peer that never answers; it outlives the test body.
    static SilentPeer results;
    auto download = std::make_shared<transmit::TaskDownloader>("t-download");
    download->url = results.url("/result.zip").toStdString();
    download->savePath = QDir::temp().filePath("t-download").toStdString();
    ASSERT_TRUE(downloadQueue()->push(download));
    ASSERT_TRUE(TestKit::WaitFor([] { return results.reached(); }, 20s));

    EXPECT_TRUE(sevenZipRuns()) << "the packing ended early";
    // Runs first when the application object ends.
    qAddPostRoutine(markTheEnd);
}

TEST(ApplicationEnd, WithWorkUnderWayTheProcessEndsAtOnce)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=") + kChildTest});
    const bool finished = child.waitForFinished(90000);
    const qint64 ended = monotonicMs();
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(finished) << "the child never ended\n" << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QString("[       OK ] ") + kChildTest)) << output.toStdString();
    EXPECT_TRUE(output.contains("left after the end: 0 pool threads, 0 7-Zip processes")) << output.toStdString();
    const QRegularExpressionMatch mark = QRegularExpression("application ends at (\\d+)").match(output);
    ASSERT_TRUE(mark.hasMatch()) << output.toStdString();
    // The module's teardown bound is 2 s; the rest is the process's own end.
    EXPECT_LT(ended - mark.captured(1).toLongLong(), 8000) << output.toStdString();
}

} // namespace
} // namespace OstrickTest
