/*
 * Drives Logs::Upload through its outcomes: no configuration, a key stored in clear text, a
 * successful upload to an S3 test store, and a store that never answers while the log folder is
 * being trimmed. Upload takes no arguments: it reads its target from the "LogUpload" settings and
 * its files from Logs::LogDir(). Both are shared by the tests here and stay filled afterwards, so
 * the unconfigured case has to run first, and the last test empties the folder before it starts.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <thread>

#include "MotoFixture.h"
#include "Platform/DataProtection.h"
#include "Support/Wait.h"
#include "Utils/Logs.h"
#include "Utils/MachineId.h"
#include "Utils/S3.h"
#include "Utils/Settings.h"

TEST(LogsUpload, UnconfiguredIsAnError)
{
    const auto uploaded = Logs::Upload();
    ASSERT_FALSE(uploaded);
    // Upload reports errors as std::string, unlike the Http calls with their QString, hence find
    // and npos.
    EXPECT_NE(uploaded.error().find("上传日志失败"), std::string::npos) << uploaded.error();
}

// The files of the log folder go under the configured prefix, one folder per
// machine and upload.
TEST(LogsUpload, SendsLogFilesUnderPrefix)
{
    const auto moto = TestKit::ReadMotoState();
    ASSERT_TRUE(moto) << moto.error().toStdString();
    // A new bucket holds nothing from other runs, so the listing at the end shows just what this
    // upload sent.
    const auto bucket = TestKit::NewBucket(*moto);
    ASSERT_TRUE(bucket) << bucket.error().toStdString();

    QDir().mkpath(Logs::LogDir());
    QFile log(Logs::LogDir() + "/TrayDock.20260101-000000.1.log");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("I 日志内容\n");
    log.close();
    // A second name for the same log, which must not turn into a second object.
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
    // rfind with position 0 can match only at the start, so this checks that the error begins with
    // the given text.
    EXPECT_EQ(refused.error().rfind("上传日志失败: 日志存储密钥未加密保存", 0), 0u) << refused.error();

    // Protect returns raw bytes while settings hold text, so the sealed key is stored as Base64.
    const auto sealed = Platform::DataProtection::Protect(moto->secretKey.toUtf8());
    ASSERT_TRUE(sealed) << sealed.error().toStdString();
    settings->Set("LogUpload", "SecretKey", QString::fromLatin1(sealed->toBase64()));
    const auto uploaded = Logs::Upload();
    ASSERT_TRUE(uploaded) << uploaded.error();

    // Lists the bucket through S3 directly with the clear key, so the check does not rely on what
    // Upload says about itself.
    const auto auth = S3::Auth::New(moto->accessKey.toStdString(), moto->secretKey.toStdString(),
                                    moto->endpoint.toStdString(), moto->region.toStdString(), false);
    // The machine's folder is known in advance, but the one for the upload is not, so the listing
    // goes by this prefix and the key is compared only at its end.
    const std::string prefix = "client-logs/" + Utils::GetClientGuid().toStdString() + "/";
    const auto listed = S3::ListObjects(auth, bucket->toStdString(), prefix, "");
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_EQ(listed->size(), 1u); // the link is not sent twice
    EXPECT_TRUE(QString::fromStdString(listed->front().key).endsWith("/TrayDock.20260101-000000.1.log"));
    EXPECT_EQ(listed->front().size, log.size());
}

namespace {

// A file of 300 KiB last written at `when`, as an earlier run left it.
void OldLog(const QString& name, const QDateTime& when)
{
    // An ASSERT in a helper returns from the helper alone; the calling test records the failure
    // and carries on.
    QFile file(QDir(Logs::LogDir()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(300 * 1024, 'o'));
    // setFileTime needs an open file, so it comes before the destructor closes it.
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

// While an upload sends the log files, the folder's cap removes none of
// them, however old; a newer file it does not send goes instead. Once the
// upload is over, the oldest goes.
TEST(LogsUpload, TheFilesBeingSentAreNotRemovedByTheCap)
{
    // An object store that takes requests and never answers.
    QTcpServer store;
    // Port 0 lets the system pick a free one; the endpoint setting below is built from it.
    ASSERT_TRUE(store.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> calls;
    QByteArray received;
    // These callbacks run on the test's own thread while it handles events, so `received` and
    // `calls` need no lock.
    QObject::connect(&store, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* call = store.nextPendingConnection()) {
            calls << call;
            QObject::connect(call, &QTcpSocket::readyRead, [&received, call] { received += call->readAll(); });
        }
    });

    QDir logs(Logs::LogDir());
    logs.removeRecursively();
    ASSERT_TRUE(QDir().mkpath(logs.path()));
    OldLog("A.INFO.20190101-000000.11", QDateTime(QDate(2019, 1, 1), QTime(0, 0)));
    OldLog("B.INFO.20200101-000000.12", QDateTime(QDate(2020, 1, 1), QTime(0, 0)));

    Settings* settings = Settings::Instance();
    settings->Set("LogUpload", "Endpoint", QString("http://127.0.0.1:%1").arg(store.serverPort()));
    settings->Set("LogUpload", "Region", "us-east-1");
    settings->Set("LogUpload", "Bucket", "logs");
    settings->Set("LogUpload", "AccessKey", "key");
    const auto sealed = Platform::DataProtection::Protect("secret");
    ASSERT_TRUE(sealed) << sealed.error().toStdString();
    settings->Set("LogUpload", "SecretKey", QString::fromLatin1(sealed->toBase64()));
    S3::Timing timing;
    // With a single attempt, an aborted connection ends the upload instead of starting another
    // try.
    timing.attempts = 1;
    S3::Timing::Set(timing);
    const Logs::Bounds bounds = Logs::Bounds::Get();

    std::atomic<bool> done{false};
    std::expected<void, std::string> uploaded;
    // Upload blocks until the store answers or the connection breaks, so it gets its own thread
    // while this one serves the sockets.
    std::thread upload([&] {
        uploaded = Logs::Upload();
        done = true;
    });
    // Two PUT requests mean that A and B are both being sent. The result is only stored: an ASSERT
    // that returned here would destroy a joinable std::thread and terminate the process.
    const bool sending = TestKit::WaitFor([&] { return received.count("PUT /logs/") == 2; });
    OldLog("C.INFO.20210101-000000.13", QDateTime(QDate(2021, 1, 1), QTime(0, 0)));
    Logs::Bounds lower = bounds;
    // The folder now holds three files of 300 KiB, 900 in all, against a cap of 350. Removing C
    // still leaves 600, so the cap is exceeded for as long as A and B are held.
    lower.folderBytes = 350 * 1024;
    Logs::Bounds::Set(lower);
    Logs::TrimFolder();
    // Looked up while the store still withholds its answer; once the upload ends, these files lose
    // their protection.
    const bool sentKept = logs.exists("A.INFO.20190101-000000.11") && logs.exists("B.INFO.20200101-000000.12");
    const bool otherGone = !logs.exists("C.INFO.20210101-000000.13");

    // Breaking the connections gives the waiting upload an error, so it can finish and the thread
    // can be joined.
    for (QTcpSocket* call : calls)
        call->abort();
    store.close();
    TestKit::WaitFor([&] { return done.load(); });
    // The join makes `uploaded` readable on this thread; from here on an assertion may return
    // early.
    upload.join();
    ASSERT_TRUE(sending) << received.constData();
    EXPECT_TRUE(sentKept);
    EXPECT_TRUE(otherGone);
    EXPECT_FALSE(uploaded);

    // A and B together take 600 KiB, still over 350. Removing A, the older one, leaves 300, which
    // fits, so B stays.
    Logs::TrimFolder();
    EXPECT_FALSE(logs.exists("A.INFO.20190101-000000.11"));
    EXPECT_TRUE(logs.exists("B.INFO.20200101-000000.12"));
    Logs::Bounds::Set(bounds);
    S3::Timing::Set({});
}
