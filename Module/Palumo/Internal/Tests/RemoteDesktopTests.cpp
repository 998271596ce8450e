// Opening a node in the remote-desktop client, with the fake client first on PATH.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <FakeRdp/FakeRdpDir.h>
#include <Platform/DataProtection.h>
#include <Platform/Paths.h>
#include <Platform/RemoteDesktop.h>
#include <Utils/Settings.h>

#include "Node/RemoteDesktopLaunch.h"
#include "Node/WgtPalumoNodeCard.h"
#include "PagesTestKit.h"
#include "PalumoTiming.h"
#include "ServiceSettings.h"
#include "Support/Files.h"
#include "Support/Processes.h"

namespace PalumoTest {
namespace {

using Kind = MessageBoxSink::Kind;

// Title and text joined by "|", the form the entries of Boxes() are compared in. The blank line at
// the end belongs to the text, so the match is exact.
const QString kBilling = "云电脑关机及停止计费提示|您当前仅退出了该台云电脑，并未关闭该云电脑，计费仍在继续。\n"
                         "如需停止计费，请点击该机器列表最右边【删除】按钮，以停止计费并销毁机器。\n\n";

// Open() presses the card's login slot, after which two things can be waited for: the run the fake
// client records when it starts, and the error box that follows when it ends. Tests use the first
// to look at a live client and the second to know that its end has been handled.
class RemoteDesktop : public PalumoPagesTest {
protected:
    void SetUp() override
    {
        PalumoPagesTest::SetUp();
        // Reading, changing and setting back keeps the other timings as they were.
        PalumoTiming timing = PalumoTiming::Get();
        timing.rdpClientStart = std::chrono::seconds(5);
        PalumoTiming::Set(timing);
    }
    // The card gets its own copy, so the node may be a temporary.
    void Open(const pb::TaskInfo& node)
    {
        card.SetTask(std::make_shared<pb::TaskInfo>(node));
        card.SlotBtnLogin();
    }
    // The billing notice counts too, since it is shown as an error box. A box too many passes here
    // and is caught by comparing Boxes() afterwards.
    bool WaitForBoxes(int count)
    {
        return WaitFor([&]() { return sink.Shown(Kind::Error).size() >= count; });
    }
    // The file is named after the address alone, so two clients on one address share it.
    QString FilePath(const QString& ip) const { return RemoteDesktopLaunch::Folder() + "/" + ip + ".rdp"; }

    FakeRdpClient client;
    WgtPalumoNodeCard card{nullptr};
};

TEST_F(RemoteDesktop, WritesTheSevenLinesAndHandsThePasswordOverStandardInput)
{
    // One character outside ASCII makes the two encodings differ: UTF-8 on standard input,
    // UTF-16LE in the file.
    pb::TaskInfo node = NodeAt("task-1", 0, pb::TaskStatusRunning, "10.1.2.3");
    node.set_password("Pa55字");
    Open(node);
    ASSERT_TRUE(client.WaitForRuns(1));
    ASSERT_TRUE(WaitForBoxes(1));
    const RdpRun run = client.Runs()[0];
    const QString path = FilePath("10.1.2.3");
    EXPECT_EQ(run.arguments, QStringList({path, "/from-stdin:force", "/cert:tofu"}));
    EXPECT_EQ(run.standardInput, QByteArray("Pa55字\n"));

    const QStringList lines = QString::fromUtf8(run.file).split('\n');
    // Six line breaks give seven parts; a break after the last line would add an empty eighth.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_FALSE(run.file.endsWith('\n'));
    EXPECT_EQ(lines[0], "authentication level:i:2");
    EXPECT_EQ(lines[1], "auto connect:i:1");
    EXPECT_EQ(lines[2], "full address:s:10.1.2.3");
    EXPECT_EQ(lines[3], "username:s:Administrator");
    EXPECT_EQ(lines[5], "span monitors:i:1");
    EXPECT_EQ(lines[6], "use multimon:i:1");
    ASSERT_TRUE(lines[4].startsWith("password 51:b:"));
    // 14 is the length of "password 51:b:", so the rest of the line is the hex text.
    const QString hex = lines[4].mid(14);
    EXPECT_EQ(hex, hex.toUpper());
    const QByteArray sealed = QByteArray::fromHex(hex.toLatin1());
    // fromHex skips characters that are not hex digits. Two digits for each byte read back proves
    // that there were none.
    EXPECT_EQ(lines[4].size(), 14 + 2 * sealed.size());
    const auto plain = Platform::DataProtection::Unprotect(sealed);
    ASSERT_TRUE(plain.has_value());
    // The length is given because the bytes hold zeros: four ASCII characters and one other at two
    // bytes each make 10. The literal is cut after each zero that precedes a 5, as "\05" would be
    // read as one octal escape.
    EXPECT_EQ(*plain, QByteArray("P\0a\0"
                                 "5\0"
                                 "5\0"
                                 "\x57\x5b",
                                 10))
        << "UTF-16LE without a terminator";
    EXPECT_FALSE(run.file.contains("Pa55")) << "never in clear";

    EXPECT_EQ(Boxes(), QStringList({kBilling})) << "the client ended: the billing notice only";
}

TEST_F(RemoteDesktop, TheFileIsPrivateOutsideTheApplicationFolderAndGoesWithTheLastClient)
{
    // Holds for the clients started from now on. The first one goes on waiting when this is turned
    // off for the second, and ends only at the quit signal.
    client.SetWaiting(true);
    Open(NodeAt("t", 0, pb::TaskStatusRunning, "10.0.0.7"));
    ASSERT_TRUE(client.WaitForRuns(1));
    const QString path = FilePath("10.0.0.7");
    // The modes are taken from the record of the run, not from the disk afterwards.
    EXPECT_EQ(client.Runs()[0].fileMode, 0600);
    EXPECT_EQ(client.Runs()[0].folderMode, 0700);
    EXPECT_TRUE(path.startsWith(Platform::Paths::CacheDir() + "/")) << path.toStdString();
    // The check needs DOCK_APP_DIR to be set: an empty value would leave "/", with which an
    // absolute path starts.
    for (const QString& app : {QCoreApplication::applicationDirPath(), qEnvironmentVariable("DOCK_APP_DIR")})
        EXPECT_FALSE(path.startsWith(app + "/")) << path.toStdString();

    // A second client on the same file ends: the first still runs on it.
    client.SetWaiting(false);
    // The same address gives the same path, so both clients now use one file.
    Open(NodeAt("t", 0, pb::TaskStatusRunning, "10.0.0.7"));
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_TRUE(QFileInfo::exists(path));
    // The last one ends.
    QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
    // The count covers both clients. Only the second box tells that the end of the killed one has
    // been handled, and with it the removal of the file.
    ASSERT_TRUE(WaitForBoxes(2));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// All three nodes share one address, so only the task id can tell the folders apart: the first and
// third open must meet in one folder, the second must not.
TEST_F(RemoteDesktop, EachNodeHasATrustFolderOfItsOwn)
{
    Open(NodeAt("task-1", 0, pb::TaskStatusRunning, "10.0.0.8"));
    // Waiting after each open keeps the runs in the order of the opens, which the indexes below
    // rely on.
    ASSERT_TRUE(client.WaitForRuns(1));
    Open(NodeAt("task-2", 0, pb::TaskStatusRunning, "10.0.0.8"));
    ASSERT_TRUE(client.WaitForRuns(2));
    Open(NodeAt("task-1", 0, pb::TaskStatusRunning, "10.0.0.8"));
    ASSERT_TRUE(client.WaitForRuns(3));
    QStringList folders;
    for (const RdpRun& run : client.Runs())
        folders << run.configFolder;
    ASSERT_EQ(folders.size(), 3);
    EXPECT_NE(folders[0], folders[1]) << "a new node on a reused address";
    EXPECT_EQ(folders[0], folders[2]);
    EXPECT_EQ(folders[0], Platform::RemoteDesktop::TrustFolder("task-1"));
    EXPECT_TRUE(QFileInfo(folders[0]).isDir());
    EXPECT_FALSE(folders[0].contains("task-1"));
    ASSERT_TRUE(WaitForBoxes(3)) << "each client shows its own notice";
}

TEST_F(RemoteDesktop, NothingStartsForANodeNotRunningOrABadAddress)
{
    const std::vector<std::pair<int, std::string>> cases = {
        {pb::TaskStatusCreating, "10.0.0.1"}, {pb::TaskStatusFailed, "10.0.0.1"},
        {pb::TaskStatusFinished, "10.0.0.1"}, {pb::TaskStatusIdle, "10.0.0.1"},
        {pb::TaskStatusRunning, ""},          {pb::TaskStatusRunning, "10.0.0.1\nx"},
        {pb::TaskStatusRunning, "host:3389"}, {pb::TaskStatusRunning, "../x"},
        {pb::TaskStatusRunning, "a\\b"},      {pb::TaskStatusRunning, " 10.0.0.1"},
        {pb::TaskStatusRunning, "主机"},
    };
    for (const auto& [status, ip] : cases)
        Open(NodeAt("t", 0, status, ip));
    // The refusal comes before any work on disk: not even the folder is made, and no box is shown.
    EXPECT_FALSE(QFileInfo::exists(RemoteDesktopLaunch::Folder()));
    EXPECT_TRUE(sink.Shown().isEmpty());
    // A marker: a good node's client runs and ends; any run of the cases
    // above would have come before it.
    Open(NodeAt("t", 0, pb::TaskStatusRunning, "10.9.9.9"));
    ASSERT_TRUE(client.WaitForRuns(1));
    ASSERT_TRUE(WaitForBoxes(1));
    ASSERT_EQ(client.Runs().size(), 1);
    EXPECT_EQ(client.Runs()[0].arguments.value(0), FilePath("10.9.9.9"));
    EXPECT_EQ(Boxes(), QStringList({kBilling}));
}

TEST_F(RemoteDesktop, ClientOutcomes)
{
    // The status and output are what the fake client ends with; the boxes are those expected
    // before the marker's notice.
    struct Case {
        const char* name;
        int status;
        QString output;
        QStringList boxes;
    };
    const QString tcp = "[12:00:00:000] [77:78] [ERROR][com.freerdp.core] - "
                        "freerdp_tcp_connect:freerdp_set_last_error_ex ERRCONNECT_CONNECT_FAILED [0x00020006]";
    // A client that could not connect shows one readable failure naming the
    // node, and no billing notice: no session ran.
    const auto failed = [](const QString& cause) {
        // Builds the whole expected box for the node used in this test; only the cause differs
        // between the cases.
        return "登录失败|连接云电脑“node t”（10.0.0.1）失败：" + cause + "。\n请稍后重试，如仍无法连接请联系客服。";
    };
    const QString unreachable = "无法连接到云电脑，请确认云电脑正在运行且本机网络通畅";
    // The exit status decides first: the same connect error gives the billing notice with status 1
    // and a failure with 147. Among failures the output picks the cause, and with no output the
    // general one is shown.
    const std::vector<Case> cases = {
        {"ended", 0, "", {kBilling}},
        {"ended with an error below 128", 1, tcp, {kBilling}},
        {"could not connect", 147, "first line\n" + tcp + "\nlast line", {failed(unreachable)}},
        {"refused certificate",
         143,
         "[ERROR] - ERRCONNECT_TLS_CONNECT_FAILED [0x00020008]\n"
         "[ERROR] - transport_connect_tls:freerdp_set_last_error_ex ERRCONNECT_SECURITY_NEGO_CONNECT_FAILED "
         "[0x0002000C]",
         {failed("与云电脑的安全连接未能建立")}},
        {"refused password",
         132,
         "[ERROR] - ERRCONNECT_LOGON_FAILURE [0x00020014]",
         {failed("云电脑未接受登录账号或密码")}},
        {"failure without a text", 131, "", {failed(unreachable)}},
    };
    for (const auto& c : cases) {
        // Starts the count of boxes anew, as the waits below count from zero for each case.
        sink.Clear();
        client.SetStatus(c.status);
        client.SetOutput(c.output);
        Open(NodeAt("t", 0));
        ASSERT_TRUE(WaitForBoxes(c.boxes.size())) << c.name;
        // A marker client that ends well: its notice comes after any further box of this case.
        client.SetStatus(0);
        client.SetOutput("");
        Open(NodeAt("t", 0));
        ASSERT_TRUE(WaitForBoxes(c.boxes.size() + 1)) << c.name;
        // Compares the full list in order, so an extra box of the case would stand before the
        // marker's notice and fail here.
        EXPECT_EQ(Boxes(), c.boxes + QStringList({kBilling})) << c.name;
    }
}

TEST_F(RemoteDesktop, NoClientSaysNoneIsConfigured)
{
    client.RemoveFromPath();
    Open(NodeAt("t", 0));
    // No wait is needed: when no client can be started, the box is up before Open returns.
    ASSERT_EQ(sink.Shown(Kind::Error).size(), 1);
    const auto box = sink.Shown(Kind::Error)[0];
    EXPECT_EQ(box.title, "登录失败");
    EXPECT_TRUE(box.text.startsWith("执行rdp文件失败: 未配置远程桌面客户端")) << box.text.toStdString();
    EXPECT_FALSE(QFile::exists(FilePath("10.0.0.1"))) << "no client reads it";

    // The setting names a client: a missing one fails the same way, a present one runs.
    Settings::Instance()->Set(ServiceSettings::kGroup, ServiceSettings::kRdpClient, scratch + "/missing-client");
    Open(NodeAt("t", 0));
    // The sink is not cleared, so the second failure is box number two, at index 1.
    ASSERT_EQ(sink.Shown(Kind::Error).size(), 2);
    EXPECT_TRUE(sink.Shown(Kind::Error)[1].text.startsWith("执行rdp文件失败: "));
    // The client is still off PATH, so a run proves that the setting was followed.
    Settings::Instance()->Set(ServiceSettings::kGroup, ServiceSettings::kRdpClient,
                              QString(TestKit::FakeRdpDir()) + "/xfreerdp");
    Open(NodeAt("t", 0));
    EXPECT_TRUE(client.WaitForRuns(1));
}

// A client ended by quitting counts as a session that ran. It gets the billing notice, not the
// connection failure that a high exit status gives in ClientOutcomes.
TEST_F(RemoteDesktop, QuittingKillsARunningClient)
{
    client.SetWaiting(true);
    Open(NodeAt("t", 0));
    ASSERT_TRUE(client.WaitForRuns(1));
    // A marker client on another node that ends: only its own notice shows,
    // the first still runs.
    client.SetWaiting(false);
    Open(NodeAt("t2", 0, pb::TaskStatusRunning, "10.0.0.2"));
    // One box while two clients were started: the waiting one has shown nothing yet.
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(Boxes(), QStringList({kBilling})) << "the client still runs";
    QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
    ASSERT_TRUE(WaitForBoxes(2));
    EXPECT_EQ(Boxes(), QStringList({kBilling, kBilling})) << "killed, not failed";
}

// The module's end runs no event loop: the clients are killed there, not
// left running after the host.
TEST_F(RemoteDesktop, TheModulesEndKillsTheRunningClients)
{
    client.SetWaiting(true);
    Open(NodeAt("t", 0));
    ASSERT_TRUE(client.WaitForRuns(1));
    // The name of a run ends in "-" and the process id. A part that is no number turns into 0.
    const qint64 pid = client.Runs()[0].name.section('-', -1).toLongLong();
    // Must come before the probe: kill() with 0 would address the test's own process group and
    // succeed.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only tells whether the process exists.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), 0), 0) << "the client runs";
    RemoteDesktopLaunch::StopClients();
    // A process that has ended but was not waited for still answers this probe, so the client must
    // be killed and reaped by the time StopClients returns.
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "the client is gone";
}

// "退出" kills the host outright: the client, here a wrapper script that
// starts the real one as its own child, ends with the host all the same.
TEST_F(RemoteDesktop, TheClientAndWhatItStartedEndWithAKilledHost)
{
    const QString wrapper = scratch + "/rdp-wrapper";
    const QString wrapperPid = scratch + "/wrapper.pid";
    // The script notes its own process id first and then runs the client without exec, which makes
    // the client a child with an id of its own.
    TestKit::WriteFile(
        wrapper,
        QString("#!/bin/sh\necho $$ > '%1'\n'%2/xfreerdp' \"$@\"\n").arg(wrapperPid, TestKit::FakeRdpDir()).toUtf8());
    // The script can be started as a program only with the execute bit.
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Settings::Instance()->Set(ServiceSettings::kGroup, ServiceSettings::kRdpClient, wrapper);
    client.SetWaiting(true);

    // The host: a copy of this process that opens the node and waits.
    const pid_t host = ::fork();
    ASSERT_GE(host, 0);
    // The child never leaves this branch, so the rest of the test and the teardown run in the
    // parent alone.
    if (host == 0) {
        RemoteDesktopLaunch::Open(NodeAt("t", 0));
        // Its event loop hands the password over.
        for (;;)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Kept in a variable and asserted later: leaving the test here would skip the kill and leave
    // the host running.
    const bool ran = client.WaitForRuns(1) && WaitFor([&] { return TestKit::PidInFile(wrapperPid) > 0; });
    // The wrapper is at index 0. The client follows at index 1 only if it ran.
    QList<pid_t> owned{TestKit::PidInFile(wrapperPid)};
    if (ran)
        owned << static_cast<pid_t>(client.Runs()[0].name.section('-', -1).toLongLong());
    ::kill(host, SIGKILL);
    int status = 0;
    // Reaps the host, which is a direct child of the test.
    ASSERT_EQ(::waitpid(host, &status, 0), host);
    // Also guards owned[1] below, which exists only after a run.
    ASSERT_TRUE(ran) << "the client never ran";
    EXPECT_TRUE(WaitFor([&] { return TestKit::ProcessGone(owned[0]) && TestKit::ProcessGone(owned[1]); }))
        << "the client or its child outlived the host";
    // Reached even when the expectation above fails, so a failing test leaves no process behind.
    TestKit::KillLeftovers(owned);
}

TEST_F(RemoteDesktop, AFailedProtectionStillStartsTheClient)
{
    // A folder where the key file should be: sealing fails.
    const QString key = scratch + "/key-is-a-folder";
    QDir().mkpath(key);
    qputenv("DOCK_KEY_FILE", key.toUtf8());
    Open(NodeAt("t", 0));
    ASSERT_TRUE(client.WaitForRuns(1));
    const RdpRun run = client.Runs()[0];
    // Whole lines are compared, so nothing may follow the prefix: the line stays in the file with
    // an empty value.
    EXPECT_TRUE(QString::fromUtf8(run.file).split('\n').contains("password 51:b:"));
    EXPECT_EQ(run.standardInput, QByteArray("\n"));
}

TEST_F(RemoteDesktop, ALinkInTheFilesPlaceIsReplacedNotWrittenThrough)
{
    // The folder has to exist before the link can be put in it.
    QDir().mkpath(RemoteDesktopLaunch::Folder());
    const QString victim = scratch + "/victim.txt";
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    ASSERT_TRUE(QFile::link(victim, FilePath("10.0.0.1")));
    // The client must still run when the path is checked. The file goes with its last client, and
    // isSymLink() is false for a missing file too, which would prove nothing.
    client.SetWaiting(true);
    Open(NodeAt("t", 0));
    ASSERT_TRUE(client.WaitForRuns(1));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(FilePath("10.0.0.1")).isSymLink());
    QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
    // Lets the waiting client end before the test does.
    ASSERT_TRUE(WaitForBoxes(1));
}

TEST_F(RemoteDesktop, AFolderNotPrivateToTheUserIsRefused)
{
    const QString victim = scratch + "/victim";
    QDir().mkpath(victim);
    // Makes the parent only, which leaves the folder's own name free for the link.
    QDir().mkpath(QFileInfo(RemoteDesktopLaunch::Folder()).absolutePath());
    ASSERT_TRUE(QFile::link(victim, RemoteDesktopLaunch::Folder()));
    Open(NodeAt("t", 0));
    ASSERT_EQ(sink.Shown(Kind::Error).size(), 1);
    // The text names the step that failed: making the file, not running it as in
    // NoClientSaysNoneIsConfigured.
    EXPECT_TRUE(sink.Shown(Kind::Error)[0].text.startsWith("生成rdp文件失败: "));
    // Nothing was written through the link.
    EXPECT_TRUE(QDir(victim).isEmpty());
    EXPECT_TRUE(client.Runs().isEmpty());
}

} // namespace
} // namespace PalumoTest
