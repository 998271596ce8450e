#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "MotoFixture.h"
#include "Platform/DataProtection.h"
#include "Utils/Logs.h"
#include "Utils/MachineId.h"
#include "Utils/S3.h"
#include "Utils/Settings.h"

TEST(LogsUpload, UnconfiguredIsAnError)
{
    const auto uploaded = Logs::Upload();
    ASSERT_FALSE(uploaded);
    EXPECT_NE(uploaded.error().find("上传日志失败"), std::string::npos) << uploaded.error();
}

// The files of the log folder go under the configured prefix, one folder per
// machine and upload.
TEST(LogsUpload, SendsLogFilesUnderPrefix)
{
    const auto moto = TestKit::ReadMotoState();
    ASSERT_TRUE(moto) << moto.error().toStdString();
    const auto bucket = TestKit::NewBucket(*moto);
    ASSERT_TRUE(bucket) << bucket.error().toStdString();

    QDir().mkpath(Logs::LogDir());
    QFile log(Logs::LogDir() + "/TrayDock.20260101-000000.1.log");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("I 日志内容\n");
    log.close();
    ASSERT_TRUE(QFile::link(log.fileName(), Logs::LogDir() + "/TrayDock.INFO"));

    Settings* settings = Settings::Instance();
    settings->Set("LogUpload", "Endpoint", moto->endpoint);
    settings->Set("LogUpload", "Region", moto->region);
    settings->Set("LogUpload", "Bucket", *bucket);
    settings->Set("LogUpload", "Prefix", "client-logs");
    settings->Set("LogUpload", "AccessKey", moto->accessKey);
    // A key in clear text is refused before anything is sent.
    settings->Set("LogUpload", "SecretKey", moto->secretKey);
    const auto refused = Logs::Upload();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind("上传日志失败: 日志存储密钥未加密保存", 0), 0u) << refused.error();

    const auto sealed = Platform::DataProtection::Protect(moto->secretKey.toUtf8());
    ASSERT_TRUE(sealed) << sealed.error().toStdString();
    settings->Set("LogUpload", "SecretKey", QString::fromLatin1(sealed->toBase64()));
    const auto uploaded = Logs::Upload();
    ASSERT_TRUE(uploaded) << uploaded.error();

    const auto auth = S3::Auth::New(moto->accessKey.toStdString(), moto->secretKey.toStdString(),
                                    moto->endpoint.toStdString(), moto->region.toStdString(), false);
    const std::string prefix = "client-logs/" + Utils::GetClientGuid().toStdString() + "/";
    const auto listed = S3::ListObjects(auth, bucket->toStdString(), prefix, "");
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_EQ(listed->size(), 1u); // the link is not sent twice
    EXPECT_TRUE(QString::fromStdString(listed->front().key).endsWith("/TrayDock.20260101-000000.1.log"));
    EXPECT_EQ(listed->front().size, log.size());
}
