/*
 * Runs uploads, downloads, listings and deletes against the store that ReadMotoState describes,
 * and compares what comes back with what was sent. The fixture reads the store state first,
 * because the bucket and the Auth are made from it, and then sets the small parts of SmallParts.
 * S3::Timing is shared by the whole process: a test that needs other worker counts changes a copy
 * from Timing::Get, and TearDown restores the defaults. Local files lie in a QTemporaryDir that
 * goes with the fixture. Large contents are compared by the MD5 of both files, since the ETag of
 * an object sent in parts is not the MD5 of its bytes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <set>

#include "MotoFixture.h"
#include "S3TestFiles.h"
#include "Utils/S3.h"

namespace {

constexpr qint64 MiB = 1 << 20;

class S3Test : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp and the test body is skipped, so no test runs without a
    // bucket or a directory; TearDown still runs.
    void SetUp() override
    {
        auto state = TestKit::ReadMotoState();
        ASSERT_TRUE(state) << state.error().toStdString();
        moto = *state;
        auto made = TestKit::NewBucket(moto);
        ASSERT_TRUE(made) << made.error().toStdString();
        bucket = made->toStdString();
        auth = NetTest::StoreAuth(moto);
        S3::Init();
        S3::Timing::Set(NetTest::SmallParts());
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { S3::Timing::Set({}); }

    std::string Local(const QString& name) const { return dir.filePath(name).toStdString(); }

    // Uses EXPECT, since ASSERT needs a function that returns void: a failed write marks the test
    // as failed and the path is returned all the same. Files with the same seed begin with the
    // same bytes, so tests that must tell files apart pass different seeds.
    std::string MakeFile(const QString& name, qint64 size, quint32 seed = 1)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(NetTest::WritePatternFile(path, size, seed));
        return path.toStdString();
    }

    S3::Auth::Type AuthWith(const std::string& ak, const std::string& sk) const
    {
        return S3::Auth::New(ak, sk, moto.endpoint.toStdString(), moto.region.toStdString(), false);
    }

    TestKit::MotoState moto;
    std::string bucket;
    S3::Auth::Type auth;
    QTemporaryDir dir;
};

} // namespace

TEST(S3Auth, EndpointGetsHttpsWhenSchemeMissing)
{
    struct Case {
        std::string given;
        std::string expected;
    };
    // A missing scheme becomes https, a given http stays, a trailing slash goes, a port is kept,
    // and scheme and host end up in lower case.
    const Case cases[] = {
        {"oss.example.com", "https://oss.example.com"},
        {"oss.example.com:9000/", "https://oss.example.com:9000"},
        {"http://127.0.0.1:5000", "http://127.0.0.1:5000"},
        {"HTTPS://Oss.Example.com/", "https://oss.example.com"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S3::Auth::New("a", "s", c.given, "r", true)->Endpoint(), c.expected) << c.given;
    EXPECT_EQ(S3::Auth::New("a", "s", "x", "", true)->Region(), "us-east-1");
}

// Keys with spaces, Chinese text and characters that must be escaped (the
// signature covers the escaped path) go up, list, head and come back.
TEST_F(S3Test, RoundTripOfAwkwardKeys)
{
    // The fifth key holds a literal %20. Decoding it anywhere on the way would turn it into a
    // space, and the name would no longer match.
    const std::vector<std::string> keys = {"plain/a.txt", "with space/file name.max", "中文目录/场景 文件.7z",
                                           "odd/a+b=c&d;e,f@g'h(1)!~.txt", "odd/percent%20kept.txt"};
    std::list<S3::UploadObject::Type> uploads;
    int seed = 0;
    for (const auto& key : keys) {
        // Files src1 to src5 get 1001 to 1005 bytes and seeds 1 to 5, so size and contents both
        // tell which file landed under which key. The Chinese key is the third, hence the 1003
        // below.
        ++seed;
        uploads.push_back(S3::UploadObject::New(MakeFile(QString("src%1").arg(seed), 1000 + seed, seed), bucket, key));
    }
    std::vector<Sync::Speed> reports;
    const auto up =
        S3::Upload(Sync::Context::New(), auth, uploads, [&](const Sync::Speed::Type& s) { reports.push_back(*s); });
    ASSERT_TRUE(up) << up.error();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().percent, 100);
    EXPECT_EQ(reports.back().progressText, "5/5");

    const auto listed = S3::ListObjects(auth, bucket, "", "");
    ASSERT_TRUE(listed) << listed.error();
    std::set<std::string> names;
    for (const auto& object : *listed)
        names.insert(object.key);
    EXPECT_EQ(names, std::set<std::string>(keys.begin(), keys.end()));

    const auto chinese = S3::ListObjects(auth, bucket, "中文目录/", "");
    ASSERT_TRUE(chinese) << chinese.error();
    ASSERT_EQ(chinese->size(), 1u);
    EXPECT_EQ(chinese->front().size, 1003);

    const auto header = S3::ObjectHeader(auth->GetS3Client(), bucket, "with space/file name.max");
    ASSERT_TRUE(header) << header.error();
    EXPECT_EQ(header->size, 1002);

    std::list<S3::DownloadObject::Type> downloads;
    // Nothing here makes the back directory, so Download has to. The -1 stands where other tests
    // pass the size of the object.
    for (size_t i = 0; i < keys.size(); ++i)
        downloads.push_back(S3::DownloadObject::New(bucket, keys[i], Local(QString("back/%1").arg(i)), -1));
    const auto down = S3::Download(Sync::Context::New(), auth, downloads, nullptr);
    ASSERT_TRUE(down) << down.error();
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(NetTest::FileMd5(dir.filePath(QString("back/%1").arg(i))),
                  NetTest::FileMd5(dir.filePath(QString("src%1").arg(i + 1))))
            << keys[i];
}

TEST_F(S3Test, ListingWithDelimiterAndPrefixSize)
{
    std::list<S3::UploadObject::Type> uploads = {
        S3::UploadObject::New(MakeFile("a", 100), bucket, "user/1/a.bin"),
        S3::UploadObject::New(MakeFile("b", 250), bucket, "user/1/sub/b.bin"),
        S3::UploadObject::New(MakeFile("c", 40), bucket, "user/2/c.bin"),
    };
    ASSERT_TRUE(S3::Upload(Sync::Context::New(), auth, uploads, nullptr));

    // 100 + 250 bytes lie under user/1/, and 40 more under user/. A prefix without objects has the
    // size 0 and is no error; value_or(-1) keeps a failed call apart from that.
    EXPECT_EQ(S3::PrefixSize(auth, bucket, "user/1/").value_or(-1), 350);
    EXPECT_EQ(S3::PrefixSize(auth, bucket, "user/").value_or(-1), 390);
    EXPECT_EQ(S3::PrefixSize(auth, bucket, "nobody/").value_or(-1), 0);

    // With the delimiter, user/1/sub/b.bin is folded into one entry for user/1/sub/, marked
    // isPrefix, so two entries come back.
    const auto level = S3::ListObjects(auth, bucket, "user/1/", "/");
    ASSERT_TRUE(level) << level.error();
    ASSERT_EQ(level->size(), 2u);
    std::map<std::string, bool> seen;
    for (const auto& object : *level)
        seen[object.key] = object.isPrefix;
    EXPECT_EQ(seen, (std::map<std::string, bool>{{"user/1/a.bin", false}, {"user/1/sub/", true}}));

    ASSERT_TRUE(S3::DeleteObject(auth, bucket, "user/1/a.bin"));
    EXPECT_EQ(S3::PrefixSize(auth, bucket, "user/1/").value_or(-1), 250);
    EXPECT_FALSE(S3::ObjectHeader(auth->GetS3Client(), bucket, "user/1/a.bin"));
}

// Large files go up in parts; the object comes back byte for byte.
TEST_F(S3Test, MultipartUploadAndDownload)
{
    // At 5 MiB a part this is 5 MiB, 5 MiB, and 3 MiB with 123 bytes, so the last part is short
    // and of odd length.
    const qint64 size = 13 * MiB + 123; // three parts
    const std::string source = MakeFile("big", size, 7);
    std::vector<Sync::Speed> reports;
    const auto up = S3::Upload(Sync::Context::New(), auth, S3::UploadObject::New(source, bucket, "big/scene.7z"),
                               [&](const Sync::Speed::Type& s) { reports.push_back(*s); });
    ASSERT_TRUE(up) << up.error();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().transferredSize, size);
    EXPECT_EQ(reports.back().percent, 100);

    const auto header = S3::ObjectHeader(auth->GetS3Client(), bucket, "big/scene.7z");
    ASSERT_TRUE(header) << header.error();
    EXPECT_EQ(header->size, size);
    // A store gives an object sent in parts an ETag that ends in a dash and the part count, so -3
    // shows that three parts were sent. The match at the end also needs the etag to come without
    // its closing quote.
    EXPECT_TRUE(QByteArray::fromStdString(header->etag).endsWith("-3")) << header->etag;

    const auto down =
        S3::Download(Sync::Context::New(), auth,
                     S3::DownloadObject::New(bucket, "big/scene.7z", Local("big.back"), header->size), nullptr);
    ASSERT_TRUE(down) << down.error();
    EXPECT_EQ(NetTest::FileMd5(QString::fromStdString(Local("big.back"))),
              NetTest::FileMd5(QString::fromStdString(source)));
}

// Files of one call whose parts end at different places, sent by fewer
// workers than parts: every part carries its own bytes, whichever part went
// out before it from the same worker or file.
TEST_F(S3Test, PartsOfSeveralFilesKeepTheirOwnBytes)
{
    // Starts from the values set in SetUp, so the 5 MiB parts stay; a fresh Timing would lose
    // them.
    S3::Timing timing = S3::Timing::Get();
    timing.partWorkers = 2;
    timing.objectWorkers = 2;
    timing.uploadMemory = 10 * MiB; // two parts at once in the whole call
    S3::Timing::Set(timing);
    // The part counts follow from 5 MiB parts: a is 5 + 5 + 1 MiB and 5 bytes, b is 5 + 2 MiB and
    // 1 byte, c is 5 + 5 + 5 + 1 MiB and d is 5 + 1 MiB. File d lies right on the 6 MiB threshold
    // and must still go up in parts.
    const struct {
        QString name;
        qint64 size;
        int parts;
    } cases[] = {
        {"a", 11 * MiB + 5, 3},
        {"b", 7 * MiB + 1, 2},
        {"c", 16 * MiB, 4},
        {"d", 6 * MiB, 2},
    };
    std::list<S3::UploadObject::Type> uploads;
    quint32 seed = 20;
    for (const auto& c : cases)
        uploads.push_back(
            S3::UploadObject::New(MakeFile(c.name, c.size, ++seed), bucket, "many/" + c.name.toStdString()));
    const auto up = S3::Upload(Sync::Context::New(), auth, uploads, nullptr);
    ASSERT_TRUE(up) << up.error();

    for (const auto& c : cases) {
        const std::string key = "many/" + c.name.toStdString();
        const auto header = S3::ObjectHeader(auth->GetS3Client(), bucket, key);
        ASSERT_TRUE(header) << header.error();
        EXPECT_EQ(header->size, c.size) << key;
        EXPECT_TRUE(QByteArray::fromStdString(header->etag).endsWith("-" + QByteArray::number(c.parts)))
            << key << " " << header->etag;
        const std::string back = Local(c.name + ".back");
        const auto down =
            S3::Download(Sync::Context::New(), auth, S3::DownloadObject::New(bucket, key, back, c.size), nullptr);
        ASSERT_TRUE(down) << down.error();
        EXPECT_EQ(NetTest::FileMd5(QString::fromStdString(back)), NetTest::FileMd5(dir.filePath(c.name))) << key;
    }
}

TEST_F(S3Test, CancelMidwayStopsUploadAndDownload)
{
    S3::Timing timing = S3::Timing::Get();
    // With one worker the 12 parts of 60 MiB go one after another, so the first progress report
    // comes with most of the file still to send.
    timing.partWorkers = 1;
    S3::Timing::Set(timing);
    const std::string source = MakeFile("big", 60 * MiB, 3);
    auto context = Sync::Context::New();
    std::atomic<bool> once{false};
    QElapsedTimer clock;
    clock.start();
    const auto up = S3::Upload(context, auth, S3::UploadObject::New(source, bucket, "cancelled.bin"),
                               [&](const Sync::Speed::Type& s) {
                                   // exchange returns true from the second call on, so Cancel is
                                   // called once however many reports follow. The atomic holds
                                   // even if they come from different threads.
                                   if (s->transferredSize > 0 && !once.exchange(true))
                                       context->Cancel();
                               });
    ASSERT_FALSE(up);
    EXPECT_NE(up.error().find("取消"), std::string::npos) << up.error();
    EXPECT_LT(clock.elapsed(), 5000);
    // The key is looked up by prefix: an empty listing means that the cancelled upload was not
    // completed as an object.
    const auto listed = S3::ListObjects(auth, bucket, "cancelled", "");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());

    ASSERT_TRUE(S3::Upload(Sync::Context::New(), auth, S3::UploadObject::New(source, bucket, "whole.bin"), nullptr));
    auto downContext = Sync::Context::New();
    std::atomic<bool> downOnce{false};
    const auto down =
        S3::Download(downContext, auth, S3::DownloadObject::New(bucket, "whole.bin", Local("partial"), -1),
                     [&](const Sync::Speed::Type& s) {
                         if (s->transferredSize > 0 && !downOnce.exchange(true))
                             downContext->Cancel();
                     });
    ASSERT_FALSE(down);
    EXPECT_NE(down.error().find("取消"), std::string::npos) << down.error();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Local("partial"))));
}

// The store refuses a wrong key and a bad signature, and the error texts
// carry neither the keys nor a signature.
TEST_F(S3Test, WrongKeyAndBadSignatureAreRefused)
{
    const std::string source = MakeFile("small", 10);
    struct Case {
        const char* name;
        S3::Auth::Type auth;
        const char* code;
    };
    const std::string ak = moto.accessKey.toStdString();
    const std::string sk = moto.secretKey.toStdString();
    // One half of each pair is right, so each case meets its own check: the first fails on looking
    // up the access key, the second on comparing signatures.
    const Case cases[] = {
        {"unknown access key", AuthWith("AKIAWRONGWRONGWRONG0", sk), "InvalidAccessKeyId"},
        {"wrong secret", AuthWith(ak, sk + "tampered"), "SignatureDoesNotMatch"},
    };
    for (const Case& c : cases) {
        const auto up = S3::Upload(Sync::Context::New(), c.auth, S3::UploadObject::New(source, bucket, "k"), nullptr);
        ASSERT_FALSE(up) << c.name;
        const auto listed = S3::ListObjects(c.auth, bucket, "a b/中", "");
        ASSERT_FALSE(listed) << c.name;
        for (const std::string& text : {up.error(), listed.error()}) {
            EXPECT_NE(text.find(c.code), std::string::npos) << c.name << ": " << text;
            // The tampered secret begins with sk, so searching for sk finds either secret.
            EXPECT_EQ(text.find(sk), std::string::npos) << text;
            EXPECT_EQ(text.find(c.auth->AccessKey()), std::string::npos) << text;
            // With the equals sign this matches the Signature= field of an Authorization header
            // but not the code SignatureDoesNotMatch, which the text must contain in the second
            // case.
            EXPECT_EQ(text.find("Signature="), std::string::npos) << text;
        }
    }
}

TEST_F(S3Test, FailuresAreErrorTexts)
{
    // Missing object: no file is left behind.
    const auto down =
        S3::Download(Sync::Context::New(), auth, S3::DownloadObject::New(bucket, "none", Local("none"), -1), nullptr);
    ASSERT_FALSE(down);
    EXPECT_NE(down.error().find("NoSuchKey"), std::string::npos) << down.error();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Local("none"))));

    // Missing local file: nothing is sent.
    const auto up =
        S3::Upload(Sync::Context::New(), auth, S3::UploadObject::New(Local("absent"), bucket, "x"), nullptr);
    ASSERT_FALSE(up);
    EXPECT_NE(up.error().find("absent"), std::string::npos) << up.error();

    // A stated MD5 goes along as Content-MD5.
    const std::string source = MakeFile("m", 100);
    // FileMd5 gives hex, while Content-MD5 carries the raw digest in base64, so the value has to
    // be converted on its way to the store.
    const QByteArray md5 = NetTest::FileMd5(QString::fromStdString(source));
    EXPECT_TRUE(S3::Upload(Sync::Context::New(), auth,
                           S3::UploadObject::New(source, bucket, "m", -1, md5.toStdString()), nullptr));

    // Unreachable endpoint and no credentials.
    const auto closed = S3::ListObjects(S3::Auth::New("a", "b", "http://127.0.0.1:1", "r", false), bucket, "", "");
    EXPECT_FALSE(closed);
    // A null Auth or client must come back as an error, not as a crash.
    EXPECT_FALSE(S3::PrefixSize(nullptr, bucket, ""));
    EXPECT_FALSE(S3::ObjectHeader(nullptr, bucket, "x"));
}

// An object stored with a Content-Encoding comes back as the bytes stored,
// of the listed size, whether or not the encoding is one an HTTP client knows.
TEST_F(S3Test, StoredEncodingIsNotDecoded)
{
    // "scene archive bytes\n", gzip-compressed.
    static const unsigned char gzipped[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03,
                                            0x2b, 0x4e, 0x4e, 0xcd, 0x4b, 0x55, 0x48, 0x2c, 0x4a, 0xce,
                                            0xc8, 0x2c, 0x4b, 0x55, 0x48, 0xaa, 0x2c, 0x49, 0x2d, 0xe6,
                                            0x02, 0x00, 0xbd, 0x44, 0x6d, 0x25, 0x14, 0x00, 0x00, 0x00};
    // The first object is 40 bytes that unpack to 20, so a client that decoded it would write a
    // file of another size. The second names an encoding that a client cannot be expected to know,
    // where one that insists on decoding would fail instead.
    const struct {
        std::string key;
        QByteArray encoding;
        QByteArray content;
    } cases[] = {
        {"enc/scene.tar.gz", "gzip", QByteArray(reinterpret_cast<const char*>(gzipped), sizeof gzipped)},
        {"enc/scene.bin", "x-studio-pack", "stored as it is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto put = TestKit::PutObject(moto, QString::fromStdString(bucket), QString::fromStdString(c.key),
                                            c.content, {"Content-Encoding: " + c.encoding});
        ASSERT_TRUE(put) << put.error().toStdString();
        const auto listed = S3::ListObjects(auth, bucket, c.key, "");
        ASSERT_TRUE(listed) << listed.error();
        ASSERT_EQ(listed->size(), 1u);
        ASSERT_EQ(listed->front().size, c.content.size());
        const std::string back = Local(QString::fromStdString(c.key).replace('/', '_'));
        const auto down = S3::Download(Sync::Context::New(), auth,
                                       S3::DownloadObject::New(bucket, c.key, back, listed->front().size), nullptr);
        ASSERT_TRUE(down) << down.error();
        QFile file(QString::fromStdString(back));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.content);
    }
}

// A listing longer than one page of the store comes whole, every key once.
TEST_F(S3Test, ListingGoesOverEveryPage)
{
    // S3 lists at most 1,000 keys a page, so the last key stands alone on a second page and is
    // lost if the listing stops after the first.
    constexpr int count = 1001;
    for (int i = 0; i < count; ++i) {
        const auto put = TestKit::PutObject(moto, QString::fromStdString(bucket),
                                            QString("paged/%1").arg(i, 4, 10, QChar('0')), QByteArray(i % 7, 'x'));
        ASSERT_TRUE(put) << put.error().toStdString();
    }
    const auto listed = S3::ListObjects(Sync::Context::New(), auth, bucket, "paged/");
    ASSERT_TRUE(listed) << listed.error();
    std::set<std::string> keys;
    std::int64_t bytes = 0;
    for (const S3::ObjectInfo& object : *listed) {
        keys.insert(object.key);
        bytes += object.size;
    }
    // The list size would grow with a repeated key and the set would not, so both must be 1,001.
    EXPECT_EQ(listed->size(), size_t(count));
    EXPECT_EQ(keys.size(), size_t(count));
    std::int64_t expected = 0;
    // 1,001 keys are 143 rounds of 0 to 6 bytes, 21 bytes a round, which makes 3,003.
    for (int i = 0; i < count; ++i)
        expected += i % 7;
    EXPECT_EQ(bytes, expected);
}
