#include "Utils/Logs.h"
#include "Utils/MachineId.h"

#include <gtest/gtest.h>

#include "Support/Wait.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <glog/logging.h>

#include <functional>
#include <memory>

TEST(UtilsLogs, InitIsHarmlessAfterGlogAndUsesTheDataRoot)
{
    ASSERT_TRUE(google::IsGoogleLoggingInitialized()); // the test main did it
    Logs::Init();
    Logs::Init();
    EXPECT_EQ(Logs::LogDir(), QDir(qEnvironmentVariable("DOCK_DATA_ROOT")).filePath("logs"));
    EXPECT_TRUE(QFileInfo(Logs::LogDir()).isDir());
    LOG(INFO) << "日志测试";
    SUCCEED();
}

namespace {

// The log test host in a data root of its own, glog's settings only its own.
class LogsHost {
public:
    explicit LogsHost(const char* mode, const QStringList& more = {},
                      const std::function<void(const QDir& logs)>& before = nullptr)
    {
        if (before) {
            QDir().mkpath(root.filePath("logs"));
            before(QDir(root.filePath("logs")));
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& key : environment.keys()) {
            if (key.startsWith("GLOG_"))
                environment.remove(key);
        }
        environment.insert("DOCK_DATA_ROOT", root.path());
        process.setProcessEnvironment(environment);
        process.start(UTILS_LOGS_HOST, QStringList{mode} + more);
        process.waitForStarted(10000);
    }
    ~LogsHost()
    {
        process.kill();
        process.waitForFinished(5000);
    }

    // The text of the one log file of that severity ("" when there is none).
    QString File(const QString& severity) const
    {
        const QDir dir(root.filePath("logs"));
        const QStringList names = dir.entryList({"UtilsLogsHost." + severity + ".*"}, QDir::Files | QDir::NoSymLinks);
        if (names.size() != 1)
            return QString();
        QFile file(dir.filePath(names.first()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir root;
    QProcess process;
};

} // namespace

// Each severity gets its own file, and a crash signal writes the lines still
// buffered: the last line before the crash is in the file.
TEST(UtilsLogs, CrashKeepsTheLastLinesAndEverySeverityHasItsFile)
{
    LogsHost host("crash");
    ASSERT_TRUE(host.process.waitForFinished(30000));
    EXPECT_EQ(host.process.exitStatus(), QProcess::CrashExit);
    const QString errors = QString::fromUtf8(host.process.readAllStandardError());
    EXPECT_FALSE(errors.contains("COULD NOT CREATE LOGFILE")) << errors.toStdString();
    const QString info = host.File("INFO");
    EXPECT_TRUE(info.contains("INFO 行 crash")) << info.toStdString();
    EXPECT_TRUE(info.contains("最后一行 crash")) << info.toStdString();
    EXPECT_TRUE(host.File("WARNING").contains("WARNING 行 crash"));
    EXPECT_TRUE(host.File("ERROR").contains("ERROR 行 crash"));
}

// A line followed by silence reaches its file within about a second.
TEST(UtilsLogs, LinesReachTheFileWhileTheHostIsIdle)
{
    LogsHost host("idle");
    QByteArray out;
    ASSERT_TRUE(TestKit::WaitFor([&] {
        out += host.process.readAllStandardOutput();
        return out.contains("idle") || host.process.state() != QProcess::Running;
    }));
    ASSERT_EQ(host.process.state(), QProcess::Running);
    EXPECT_TRUE(TestKit::WaitFor([&] { return host.File("INFO").contains("最后一行 idle"); }, std::chrono::seconds(10)))
        << host.File("INFO").toStdString();
}

namespace {

// A file of `kib` KiB last written at `when`, as an earlier run left it.
void OldFile(const QDir& dir, const QString& name, int kib, const QDateTime& when)
{
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kib * 1024, 'o'));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

qint64 FolderBytes(const QDir& dir)
{
    qint64 total = 0;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::NoSymLinks))
        total += file.size();
    return total;
}

struct CapCase {
    const char* name;
    qint64 folderBytes;
    bool oldKept; // the second oldest file survives
};

class LogsFolderCap : public ::testing::TestWithParam<CapCase> {};

} // namespace

// Lines written past the folder's cap remove the oldest files first, and
// never a file still being written: the host's own, nor the one another host
// links as its current file. A flood of one line leaves one line and a count.
TEST_P(LogsFolderCap, RemovesTheOldestButNoFileBeingWritten)
{
    const CapCase& c = GetParam();
    // 1.2 MB before the host starts: under the larger cap, so what goes is
    // removed while the host writes, not at its start.
    LogsHost host("fill", {QString::number(c.folderBytes)}, [](const QDir& logs) {
        OldFile(logs, "Older.INFO.20190101-000000.11", 400, QDateTime(QDate(2019, 1, 1), QTime(0, 0)));
        OldFile(logs, "Old.INFO.20200101-000000.12", 400, QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
        OldFile(logs, "Other.INFO.20180101-000000.13", 400, QDateTime(QDate(2018, 1, 1), QTime(0, 0)));
        QFile::link("Other.INFO.20180101-000000.13", logs.filePath("Other.INFO"));
    });
    QByteArray out;
    ASSERT_TRUE(TestKit::WaitFor([&] {
        out += host.process.readAllStandardOutput();
        return out.contains("filled") || host.process.state() != QProcess::Running;
    }));
    EXPECT_TRUE(out.contains("filled 10")) << out.constData(); // glog rolls a file at 10 MB
    const QDir logs(host.root.filePath("logs"));
    EXPECT_TRUE(
        TestKit::WaitFor([&] { return !logs.exists("Older.INFO.20190101-000000.11"); }, std::chrono::seconds(10)));
    ASSERT_TRUE(TestKit::WaitFor([&] { return host.File("INFO").contains("填充结束"); }, std::chrono::seconds(10)));
    // The oldest files go one after the other: the second may follow the
    // first a moment later, and one that is kept is still there at the end.
    if (c.oldKept) {
        EXPECT_TRUE(logs.exists("Old.INFO.20200101-000000.12"));
        EXPECT_LE(FolderBytes(logs), c.folderBytes);
    } else {
        EXPECT_TRUE(
            TestKit::WaitFor([&] { return !logs.exists("Old.INFO.20200101-000000.12"); }, std::chrono::seconds(10)));
    }
    EXPECT_TRUE(logs.exists("Other.INFO.20180101-000000.13"));
    const QString info = host.File("INFO");
    EXPECT_EQ(info.count("拒绝 同一请求"), 2);
    EXPECT_TRUE(info.contains("拒绝 同一请求（重复 1999 次）"));
}

INSTANTIATE_TEST_SUITE_P(Caps, LogsFolderCap,
                         ::testing::Values(CapCase{"OnlyTheOldestGoes", 1300 * 1024, true},
                                           CapCase{"EverythingButTheCurrentFilesGoes", 64 * 1024, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UtilsMachineId, MacAddressTextAndStableClientGuid)
{
    const QString mac = Utils::GetMacAddr();
    if (!mac.isEmpty()) {
        EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2}:){5}[0-9A-F]{2}$").match(mac).hasMatch()) << mac.toStdString();
    }

    const QString guid = Utils::GetClientGuid();
    EXPECT_FALSE(QUuid::fromString(guid).isNull()) << guid.toStdString();
    EXPECT_EQ(guid, Utils::GetClientGuid());
    EXPECT_FALSE(guid.contains("{"));
}
