/*
 * Feeds the page tests with nodes and watches what the pages launch. The fake client is steered
 * through environment variables, which each launched process inherits, and reports back through
 * one folder per run under the record folder. Runs() turns those folders into a sorted list, and
 * WaitForRuns() polls it. Feed() needs a signed-in session: it queues a reply at the fake service,
 * forces a sync and returns once the new node list has reached the pages.
 */
#include "PagesTestKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QWidget>

#include <algorithm>
#include <filesystem>

#include "Controller.h"
#include "FakeRdp/FakeRdpDir.h"
#include "Main/TestRoots.h"
#include "Node/RemoteDesktopLaunch.h"
#include "Support/Files.h"

namespace PalumoTest {

namespace {

// Uses the overload that does not throw. A missing file gives the smallest time there is, so it
// sorts first.
std::filesystem::file_time_type WriteTime(const QString& path)
{
    std::error_code error;
    return std::filesystem::last_write_time(path.toStdString(), error);
}

} // namespace

// The order is taken off a fixed creation time, as newer nodes are listed first: order 0 gives
// 100000, order 3 gives 99997 and comes later.
pb::TaskInfo NodeAt(const std::string& taskId, int order, int status, const std::string& ip)
{
    pb::TaskInfo node = Node(taskId, 100000 - order);
    node.set_status(static_cast<pb::TaskStatus>(status));
    node.set_publicip(ip);
    node.set_password("pw-" + taskId);
    node.set_ossarea(pb::TENCENT_SHANGHAI);
    node.set_nodetypetitle("8核16G");
    return node;
}

// PATH is saved before the body changes it. The record folder is emptied, so runs of an earlier
// test are not counted.
FakeRdpClient::FakeRdpClient()
    : record(TestKit::TestRoot() + "/rdp-runs")
    , savedPath(qgetenv("PATH"))
{
    QDir(record).removeRecursively();
    QDir().mkpath(record);
    qputenv("FAKE_RDP_RECORD", record.toUtf8());
    qputenv("PATH", QByteArray(TestKit::FakeRdpDir()) + ":" + savedPath);
    // The destructor restores only PATH, so settings left by an earlier test are cleared here.
    qunsetenv("FAKE_RDP_STATUS");
    qunsetenv("FAKE_RDP_OUTPUT");
    qunsetenv("FAKE_RDP_WAIT");
}

FakeRdpClient::~FakeRdpClient()
{
    qputenv("PATH", savedPath);
}

QList<RdpRun> FakeRdpClient::Runs() const
{
    QList<RdpRun> runs;
    const QFileInfoList dirs = QDir(record).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& dir : dirs) {
        const QString path = dir.absoluteFilePath();
        // The "done" file marks a complete record. A run without it is still writing and is left
        // for a later call.
        if (!QFileInfo::exists(path + "/done"))
            continue;
        RdpRun run;
        run.name = dir.fileName();
        run.arguments = QString::fromUtf8(TestKit::ReadFile(path + "/args")).split('\n', Qt::SkipEmptyParts);
        run.standardInput = TestKit::ReadFile(path + "/stdin");
        run.file = TestKit::ReadFile(path + "/file");
        run.configFolder = QString::fromUtf8(TestKit::ReadFile(path + "/config"));
        const QStringList modes =
            QString::fromLatin1(TestKit::ReadFile(path + "/modes")).split('\n', Qt::SkipEmptyParts);
        // The modes are octal text, so "600" becomes 0600. A missing line reads as 0.
        run.fileMode = modes.value(0).toInt(nullptr, 8);
        run.folderMode = modes.value(1).toInt(nullptr, 8);
        // The time is text of the form seconds.fraction. The fraction is padded on the right to
        // nine digits: "12.5" gives 12 * 1000000000 + 500000000, where a bare 5 would count as
        // five nanoseconds.
        const QStringList written = QString::fromLatin1(TestKit::ReadFile(path + "/written")).trimmed().split('.');
        run.written =
            written.value(0).toLongLong() * 1000000000LL + written.value(1).leftJustified(9, '0').toLongLong();
        runs << run;
    }
    // Launches write their connection files one after the other (the file
    // may be gone by now); runs of one file go by the time they finished
    // recording.
    const auto key = [this](const RdpRun& run) {
        return std::make_pair(run.written, WriteTime(record + "/" + run.name + "/done"));
    };
    // Stable, so runs equal in both times keep the order of the folder listing.
    std::stable_sort(runs.begin(), runs.end(), [&](const RdpRun& a, const RdpRun& b) { return key(a) < key(b); });
    return runs;
}

// Reads the record folder again at each poll and is content with more runs than asked for; a test
// that needs an exact number must check it itself.
bool FakeRdpClient::WaitForRuns(int count) const
{
    return WaitFor([&]() { return Runs().size() >= count; });
}

void FakeRdpClient::SetStatus(int status)
{
    qputenv("FAKE_RDP_STATUS", QByteArray::number(status));
}

void FakeRdpClient::SetOutput(const QString& output)
{
    qputenv("FAKE_RDP_OUTPUT", output.toUtf8());
}

void FakeRdpClient::SetWaiting(bool wait)
{
    if (wait)
        qputenv("FAKE_RDP_WAIT", "1");
    else
        qunsetenv("FAKE_RDP_WAIT");
}

void FakeRdpClient::RemoveFromPath()
{
    // Replaces the whole PATH with one folder, so an installed client is not found either. The
    // destructor puts the saved PATH back.
    qputenv("PATH", TestKit::TestRoot().toUtf8() + "/no-programs");
}

void PalumoPagesBase::SetUp()
{
    PalumoTest::SetUp();
    scratch = TestKit::TestRoot() + "/scratch";
    QDir().mkpath(scratch);
    RemoteDesktopLaunch::RemoveFolder();
}

void PalumoPagesBase::TearDown()
{
    // The sync is stopped before the folders are removed.
    PalumoTest::TearDown();
    RemoteDesktopLaunch::RemoveFolder();
    QDir(scratch).removeRecursively();
}

void PalumoPagesBase::Feed(const std::vector<pb::TaskInfo>& append, const std::vector<pb::TaskInfo>& remove)
{
    pb::ClientAssetResp reply;
    reply.mutable_basic()->set_ok(true);
    for (const auto& node : append)
        *reply.mutable_clientasset()->mutable_taskasset()->add_append() = node;
    for (const auto& node : remove)
        *reply.mutable_clientasset()->mutable_taskasset()->add_delete_() = node;
    // The spy must listen before the sync starts, or a quick reply could change the list unnoticed
    // and the wait would run out.
    QSignalSpy changed(Controller::Instance(), &Controller::SglTaskChanged);
    fake.Push("ClientAsset", reply);
    session->SyncAssetNow();
    ASSERT_TRUE(WaitFor([&]() { return !changed.isEmpty(); }));
    // The pages get the list queued.
    QCoreApplication::processEvents();
}

QStringList PalumoPagesTest::Boxes(MessageBoxSink::Kind kind) const
{
    QStringList shown;
    for (const auto& box : sink.Shown(kind))
        shown << box.title + "|" + box.text;
    return shown;
}

} // namespace PalumoTest
