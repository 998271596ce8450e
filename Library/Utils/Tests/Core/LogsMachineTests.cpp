#include "Utils/Logs.h"
#include "Utils/MachineId.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QUuid>

#include <glog/logging.h>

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
