// What a hostile local process may send: folders outside the scratch places
// for commands 2 and 3, requests trickled past the deadline, connections
// held silent up to the cap and beyond. Each is refused or closed, the
// server goes on answering, and no token reaches the log.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <Platform/Paths.h>

#include <glog/logging.h>

#include <functional>
#include <memory>

#include "Common/VendrelTiming.h"
#include "RpcTestKit.h"

namespace {

using namespace VendrelTest;

const QString kToken = QStringLiteral("{5ecret-analysis-token}");

// The places a DCC script may use, made for one test, and one outside them.
struct Places {
    Places()
        : temporary(QDir::tempPath() + "/vendrel_XXXXXX")
        , other(QDir::tempPath() + "/rpc-other-XXXXXX")
    {
        projects = Platform::Paths::FromWindows("C:/ProgramData/Kestrune/projects");
        QDir().mkpath(projects + "/工程A");
        QDir().mkpath(other.path() + "/vendrel_out");
    }
    ~Places() { QDir(projects).removeRecursively(); }
    // A folder made at `path` (absolute), then given back.
    static QString Made(const QString& path)
    {
        QDir().mkpath(path);
        return path;
    }

    QTemporaryDir temporary; // "vendrel_*" directly in the temporary folder
    QTemporaryDir other;     // outside every accepted place
    QString projects;
};

struct FolderCase {
    const char* name;
    std::function<QString(Places&)> sent;
    bool accepted;
};

void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class RpcFolders : public RpcTest, public ::testing::WithParamInterface<FolderCase> {};

// Lets the INFO lines through, where request and reply bodies are logged.
struct InfoLines {
    InfoLines()
        : previous(FLAGS_minloglevel)
    {
        FLAGS_minloglevel = google::INFO;
    }
    ~InfoLines() { FLAGS_minloglevel = previous; }
    int previous;
};

bool MentionsToken(const std::vector<std::string>& lines)
{
    for (const auto& line : lines) {
        if (line.find(kToken.toStdString()) != std::string::npos)
            return true;
    }
    return false;
}

TEST_P(RpcFolders, OnlyScratchFoldersAreTaken)
{
    InfoLines info;
    LogCapture log;
    Places places;
    const QString sent = GetParam().sent(places);
    auto job = std::make_shared<RecordingJob>();
    Analyzer::Instance()->Insert(kToken, job);
    UploadSpy upload;

    const auto submitted = Ask(port, {{"cmd", 2}, {"temp_dir", Base64(sent)}});
    const auto delivered = Ask(port, {{"cmd", 3}, {"temp_dir", Base64(sent)}, {"token", kToken}});
    Analyzer::Instance()->Remove(kToken);

    if (GetParam().accepted) {
        EXPECT_EQ(submitted, (QJsonObject{{"ok", true}}));
        EXPECT_EQ(delivered, (QJsonObject{{"ok", true}}));
        EXPECT_EQ(upload.uploads.size(), 1);
        EXPECT_EQ(job->dirs.size(), 1);
    } else {
        for (const auto& reply : {submitted, delivered}) {
            EXPECT_EQ(reply.value("ok"), QJsonValue(false));
            EXPECT_TRUE(reply.value("error").toString().startsWith(QString::fromUtf8("拒绝的文件夹 ")))
                << reply.value("error").toString().toStdString();
        }
        EXPECT_TRUE(upload.uploads.isEmpty());
        EXPECT_TRUE(job->dirs.isEmpty());
        EXPECT_EQ(log.LinesStartingWith("插件请求被拒绝 cmd:2 ").size(), 1u);
        EXPECT_EQ(log.LinesStartingWith("插件请求被拒绝 cmd:3 ").size(), 1u);
    }
    // The server goes on answering; command 3's request is logged, its token not.
    EXPECT_EQ(Ask(port, {{"cmd", 1}}).value("ok"), QJsonValue(true));
    EXPECT_EQ(log.LinesStartingWith("插件请求 cmd:3 ").size(), 1u);
    EXPECT_FALSE(MentionsToken(log.Lines()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RpcFolders,
    ::testing::Values(
        FolderCase{"InTemporaryFolder", [](Places& p) { return p.temporary.path(); }, true},
        FolderCase{"InProjectSubFolder", [](Places& p) { return Places::Made(p.projects + "/工程A/vendrel_x"); }, true},
        FolderCase{"DeeperInTemporaryFolder",
                   [](Places& p) { return Places::Made(p.temporary.path() + "/sub/vendrel_x"); }, false},
        FolderCase{"DeeperInProjectSubFolder",
                   [](Places& p) { return Places::Made(p.projects + "/工程A/sub/vendrel_x"); }, false},
        FolderCase{"DirectlyInProjectsFolder", [](Places& p) { return Places::Made(p.projects + "/vendrel_x"); },
                   false},
        FolderCase{"AnotherName", [](Places& p) { return Places::Made(p.projects + "/工程A/result_x"); }, false},
        FolderCase{"RelativePath", [](Places&) { return QString("vendrel_x"); }, false},
        FolderCase{"DotDotLeadingOut",
                   [](Places& p) {
                       // Up to "/" from the project sub-folder, then down to the other folder.
                       const QString up = QString("../").repeated(p.projects.count('/') + 1);
                       return p.projects + "/工程A/" + up + p.other.path().mid(1) + "/vendrel_out";
                   },
                   false},
        FolderCase{"DotDotFromTemporaryFolder",
                   [](Places& p) {
                       return p.temporary.path() + "/../" + QFileInfo(p.other.path()).fileName() + "/vendrel_out";
                   },
                   false},
        FolderCase{"MissingFolder", [](Places& p) { return p.projects + "/工程A/vendrel_missing"; }, false},
        FolderCase{"LinkPointingOut",
                   [](Places& p) {
                       const QString link = p.projects + "/工程A/vendrel_link";
                       QFile::link(p.other.path() + "/vendrel_out", link);
                       return link;
                   },
                   false},
        FolderCase{"LinkedProjectSubFolder",
                   [](Places& p) {
                       QFile::link(p.other.path(), p.projects + "/linked");
                       return p.projects + "/linked/vendrel_out";
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// The deadline counts from the connection: bytes that keep coming do not
// stretch it.
TEST_F(RpcTest, TrickledRequestIsClosedAtTheDeadline)
{
    const QByteArray frame = Frame(QJsonObject{{"cmd", 1}, {"padding", "some bytes to trickle"}});
    QList<QByteArray> bytes;
    for (const char c : frame)
        bytes << QByteArray(1, c);
    // 30 ms apart, so the whole takes longer than the 300 ms deadline while
    // no gap comes near it.
    ASSERT_GT(bytes.size() * 30, 300 * 2);
    const auto exchange = Exchange(port, bytes);
    EXPECT_TRUE(exchange.closedByServer);
    EXPECT_EQ(exchange.reply, QByteArray());
    EXPECT_EQ(Ask(port, {{"cmd", 1}}).value("ok"), QJsonValue(true));
}

// Connections held open do not keep the server deaf: a request beyond the
// cap closes the connection silent longest and is answered at once.
TEST_F(RpcTest, ARequestBeyondTheCapClosesTheSilentLongest)
{
    auto timing = VendrelTiming::Get();
    timing.rpcRequestDeadline = std::chrono::seconds(20);
    timing.rpcFirstByteDeadline = std::chrono::seconds(20);
    timing.rpcMaxConnections = 3;
    VendrelTiming::Set(timing);

    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(WaitFor([this, i] { return OpenSockets() == i + 1; }));
    }

    Analyzer::Instance()->SetToken(kToken);
    InfoLines info;
    LogCapture log;
    const auto answered = Ask(port, {{"cmd", 5}});
    EXPECT_EQ(answered.value("data").toObject().value("token").toString(), kToken);
    EXPECT_TRUE(WaitFor([&] { return idle[0]->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(idle[1]->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(idle[2]->state(), QAbstractSocket::ConnectedState);
    // Command 5's reply is logged, but not the token in it.
    EXPECT_FALSE(log.LinesStartingWith("响应插件 cmd:5 ").empty());
    EXPECT_FALSE(MentionsToken(log.Lines()));
}

// A connection that sends nothing gives its place back at the first-byte
// deadline, long before the request deadline.
TEST_F(RpcTest, ASilentConnectionIsClosedAtTheFirstByteDeadline)
{
    auto timing = VendrelTiming::Get();
    timing.rpcRequestDeadline = std::chrono::seconds(20);
    timing.rpcFirstByteDeadline = std::chrono::milliseconds(100);
    VendrelTiming::Set(timing);

    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(WaitFor([&] { return silent.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(Ask(port, {{"cmd", 1}}).value("ok"), QJsonValue(true));
}

} // namespace
