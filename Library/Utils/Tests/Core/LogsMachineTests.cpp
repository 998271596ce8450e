#include "Utils/Logs.h"
#include "Utils/MachineId.h"

#include <gtest/gtest.h>

#include "Support/Wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <glog/logging.h>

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
    explicit LogsHost(const char* mode)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& key : environment.keys()) {
            if (key.startsWith("GLOG_"))
                environment.remove(key);
        }
        environment.insert("DOCK_DATA_ROOT", root.path());
        process.setProcessEnvironment(environment);
        process.start(UTILS_LOGS_HOST, {mode});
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
