// OssUploader against moto's S3 server: package and file mode, the package
// list, and the endpoint rule.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <Utils/S3.h>

#include "Common/oss_uploader.h"
#include "Main/LogCapture.h"
#include "MotoFixture.h"
#include "Support/Files.h"

namespace {

QString md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

TEST(OssUploaderEndpoint, SchemeRuleWithAndWithoutSsl)
{
    struct Case {
        const char* endpoint;
        bool disableSSL;
        const char* used;
    };
    const Case cases[] = {
        {"oss.example.com", false, "https://oss.example.com"},
        {"https://oss.example.com", false, "https://oss.example.com"},
        {"HTTPS://oss.example.com", false, "HTTPS://oss.example.com"},
        {"http://oss.example.com", false, "https://oss.example.com"},
        {"Http://oss.example.com", false, "https://oss.example.com"},
        {"oss.example.com", true, "oss.example.com"},
        {"http://oss.example.com", true, "http://oss.example.com"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OssUploader::securedEndpoint(c.endpoint, c.disableSSL), c.used) << c.endpoint << " " << c.disableSSL;
}

class OssUploaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto state = TestKit::ReadMotoState();
        ASSERT_TRUE(state) << state.error().toStdString();
        moto = *state;
        auto made = TestKit::NewBucket(moto, "ostrick");
        ASSERT_TRUE(made) << made.error().toStdString();
        bucket = *made;
        S3::Init();
        S3::Timing timing = S3::Timing::Get();
        timing.retryPause = std::chrono::milliseconds(50);
        timing.reportInterval = std::chrono::milliseconds(10);
        S3::Timing::Set(timing);
    }
    void TearDown() override { S3::Timing::Set({}); }
    OssUploader::Config config(bool fileMode) const
    {
        OssUploader::Config made;
        made.ak = moto.accessKey;
        made.sk = moto.secretKey;
        made.bucket = bucket;
        made.endpoint = moto.endpoint;
        made.region = moto.region;
        made.objectKey = "scene/42.zip";
        made.disableSSL = true;
        made.s3ForcePathStyle = true;
        made.uploadMd5 = fileMode;
        made.uploadDir = dir.filePath("scene");
        made.localFile = dir.filePath("pack.zip");
        return made;
    }
    std::map<std::string, int64_t> stored() const
    {
        const auto auth = S3::Auth::New(moto.accessKey.toStdString(), moto.secretKey.toStdString(),
                                        moto.endpoint.toStdString(), moto.region.toStdString(), false);
        std::map<std::string, int64_t> keys;
        const auto listed = S3::ListObjects(auth, bucket.toStdString(), "");
        EXPECT_TRUE(listed) << listed.error();
        if (listed)
            for (const auto& info : *listed)
                keys[info.key] = info.size;
        return keys;
    }
    QJsonArray packageList() const
    {
        QFile file(dir.filePath("scene/42"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object().value("fileListInfo").toArray();
    }

    TestKit::MotoState moto;
    QString bucket;
    QTemporaryDir dir;
};

TEST_F(OssUploaderTest, PackageModeStoresTheArchiveUnderTheAssignedKey)
{
    TestKit::WriteFile(dir.filePath("pack.zip"), QByteArray(3000, 'z'));
    OssUploader uploader(config(false));
    int lastPercent = -1;
    uploader.onProgress = [&](int percent, const std::string&) { lastPercent = percent; };
    TestKit::LogCapture log;
    ASSERT_TRUE(uploader.exec()) << uploader.error();
    EXPECT_EQ(stored(), (std::map<std::string, int64_t>{{"scene/42.zip", 3000}}));
    EXPECT_EQ(lastPercent, 100);
    EXPECT_FALSE(log.Contains(moto.secretKey.toStdString()));
}

TEST_F(OssUploaderTest, FileModeStoresEqualContentsOnceAndListsSubFolders)
{
    TestKit::WriteFile(dir.filePath("scene/a.max"), "same");
    TestKit::WriteFile(dir.filePath("scene/sub/name.ext"), "same");
    TestKit::WriteFile(dir.filePath("scene/tex.png"), "other");
    OssUploader uploader(config(true));
    TestKit::LogCapture log;
    ASSERT_TRUE(uploader.exec()) << uploader.error();
    const auto keys = stored();
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.count("upload/1/" + md5("same").toStdString()), 1u);
    EXPECT_EQ(keys.count("upload/1/" + md5("other").toStdString()), 1u);
    EXPECT_EQ(keys.count("scene/42.json"), 1u);
    QStringList entries;
    for (const QJsonValue entry : packageList())
        entries << entry["path"].toString() + "=" + entry["sign"].toString();
    entries.sort();
    EXPECT_EQ(entries, (QStringList{"a.max=" + md5("same"), "sub/name.ext=" + md5("same"), "tex.png=" + md5("other")}));
    EXPECT_FALSE(log.Contains(moto.secretKey.toStdString()));
}

// Only the files the walk found go up: one swapped for a link to a file
// outside while the upload runs fails the upload, saying so, and the
// outside file's bytes never leave.
TEST_F(OssUploaderTest, AFileSwappedForALinkOutDuringTheUploadFailsItAndSendsNothingElse)
{
    S3::Timing timing = S3::Timing::Get();
    timing.objectWorkers = 1;                             // a.max, then b.png
    timing.reportInterval = std::chrono::milliseconds(0); // a report for a.max's first bytes
    S3::Timing::Set(timing);
    const QByteArray secret = "-----BEGIN PRIVATE KEY----- stays here";
    TestKit::WriteFile(dir.filePath("private/id_key"), secret);
    TestKit::WriteFile(dir.filePath("scene/a.max"), QByteArray(64 * 1024, 'a'));
    TestKit::WriteFile(dir.filePath("scene/b.png"), "texture");
    OssUploader uploader(config(true));
    bool swapped = false;
    uploader.onProgress = [&](int, const std::string&) {
        if (swapped)
            return;
        swapped = true;
        ASSERT_TRUE(QFile::link(dir.filePath("private/id_key"), dir.filePath("scene/b.png.new")));
        ASSERT_TRUE(QFile::remove(dir.filePath("scene/b.png")));
        ASSERT_TRUE(QFile::rename(dir.filePath("scene/b.png.new"), dir.filePath("scene/b.png")));
    };
    EXPECT_FALSE(uploader.exec());
    ASSERT_TRUE(swapped);
    EXPECT_NE(uploader.error().find("文件在上传前被替换"), std::string::npos) << uploader.error();
    const auto keys = stored();
    EXPECT_EQ(keys.count("upload/1/" + md5(secret).toStdString()), 0u);
    EXPECT_EQ(keys.count("upload/1/" + md5("texture").toStdString()), 0u);
    EXPECT_EQ(TestKit::ReadFile(dir.filePath("private/id_key")), secret);
}

TEST_F(OssUploaderTest, EmptyFolderStoresOnlyAnEmptyList)
{
    QDir().mkpath(dir.filePath("scene"));
    OssUploader uploader(config(true));
    ASSERT_TRUE(uploader.exec()) << uploader.error();
    EXPECT_EQ(stored().count("scene/42.json"), 1u);
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_TRUE(packageList().isEmpty());
}

TEST_F(OssUploaderTest, WrongKeyFailsWithTheStoreText)
{
    TestKit::WriteFile(dir.filePath("pack.zip"), "z");
    OssUploader::Config wrong = config(false);
    wrong.sk = "not-the-secret";
    OssUploader uploader(wrong);
    EXPECT_FALSE(uploader.exec());
    EXPECT_FALSE(uploader.error().empty());
}

} // namespace
