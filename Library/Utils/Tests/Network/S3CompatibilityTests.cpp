// The object-store calls against each S3 store of the test kit: what passes
// against one server only may lean on that server's leniency.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <list>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "MotoFixture.h"
#include "S3TestFiles.h"
#include "Support/Files.h"
#include "Utils/S3.h"

namespace {

constexpr qint64 MiB = 1 << 20;

struct Store {
    const char* name;     // also the CTest fixture that starts it
    const char* variable; // its state file
};

// The test's name ends in it.
void PrintTo(const Store& store, std::ostream* os)
{
    *os << store.name;
}

// Both fields of a row go to ReadStoreState in SetUp, and a new row here runs the whole suite once
// more against that store.
const Store kStores[] = {{"moto", "MOTO_STATE_FILE"}, {"swift", "SWIFT_STATE_FILE"}};

// GoogleTest builds a new fixture object for each test, so a test works in its own bucket and
// temporary folder, and keys left by one cannot turn up in the listing of another.
class S3Compatibility : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override
    {
        auto read = TestKit::ReadStoreState(GetParam().variable, GetParam().name);
        // A failed ASSERT leaves SetUp at once and the test body is then skipped, so the result is
        // dereferenced only when it holds a state.
        ASSERT_TRUE(read) << read.error().toStdString();
        state = *read;
        auto made = TestKit::NewBucket(state);
        ASSERT_TRUE(made) << made.error().toStdString();
        bucket = made->toStdString();
        auth = NetTest::StoreAuth(state);
        S3::Init();
        // The timing is shared by the whole process, not held by auth. Without the small parts the
        // 16 MiB file would not have to split in four.
        S3::Timing::Set(NetTest::SmallParts());
        ASSERT_TRUE(dir.isValid());
    }
    // This runs even when SetUp stopped early, and puts the default timing back for whatever test
    // comes next.
    void TearDown() override { S3::Timing::Set({}); }

    QString Path(const QString& name) const { return dir.filePath(name); }

    std::string MakeFile(const QString& name, qint64 size, quint32 seed)
    {
        // EXPECT, because ASSERT cannot be used in a function that returns a value. The path comes
        // back even when the write failed.
        EXPECT_TRUE(NetTest::WritePatternFile(Path(name), size, seed));
        return Path(name).toStdString();
    }

    // A failed listing is recorded as a test failure and yields an empty set. The set ignores
    // order and folds a repeated key into one.
    std::set<std::string> Keys(const std::string& prefix)
    {
        const auto listed = S3::ListObjects(auth, bucket, prefix);
        EXPECT_TRUE(listed) << listed.error();
        std::set<std::string> keys;
        for (const auto& object : listed.value_or(std::list<S3::ObjectInfo>{}))
            keys.insert(object.key);
        return keys;
    }

    // Uploads `source` under `key`, checks the stored size and its parts
    // (the multipart ETag ends in "-<parts>"), and reads it back both ways.
    void RoundTrip(const std::string& source, const std::string& key, qint64 size, int parts)
    {
        const auto up = S3::Upload(Sync::Context::New(), auth, S3::UploadObject::New(source, bucket, key), nullptr);
        ASSERT_TRUE(up) << up.error();

        const auto header = S3::ObjectHeader(auth->GetS3Client(), bucket, key);
        ASSERT_TRUE(header) << header.error();
        EXPECT_EQ(header->size, size);
        const QByteArray etag = QByteArray::fromStdString(header->etag);
        // An object sent in one piece has the MD5 of its bytes as ETag, compared here as bare hex
        // without quotes. For 4 parts only the ending "-4" is checked, since that ETag is not the
        // digest of the whole file.
        if (parts > 1)
            EXPECT_TRUE(etag.endsWith("-" + QByteArray::number(parts))) << header->etag;
        else
            EXPECT_EQ(etag, NetTest::FileMd5(QString::fromStdString(source))) << header->etag;

        // Slashes become underscores, so "single/scene.max" lands in "back/single_scene.max".
        // Nothing here creates the "back" folder; the download has to.
        const QString back = Path("back/" + QString::fromStdString(key).replace('/', '_'));
        const auto down = S3::Download(Sync::Context::New(), auth,
                                       S3::DownloadObject::New(bucket, key, back.toStdString(), header->size), nullptr);
        ASSERT_TRUE(down) << down.error();
        EXPECT_EQ(NetTest::FileMd5(back), NetTest::FileMd5(QString::fromStdString(source)));

        // This read goes through the test kit instead of S3::Download: bytes altered on upload and
        // restored on download would pass the MD5 check above but not this one.
        const auto stored = TestKit::GetObject(state, QString::fromStdString(bucket), QString::fromStdString(key));
        ASSERT_TRUE(stored) << stored.error().toStdString();
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of content.
        EXPECT_TRUE(*stored == TestKit::ReadFile(QString::fromStdString(source))) << "stored bytes differ";
    }

    TestKit::StoreState state;
    std::string bucket;
    S3::Auth::Type auth;
    QTemporaryDir dir;
};

TEST_P(S3Compatibility, SinglePartRoundTrip)
{
    const qint64 size = MiB + 7;
    RoundTrip(MakeFile("small", size, 3), "single/scene.max", size, 1);
}

// Four parts: three of the smallest size and a short last one.
TEST_P(S3Compatibility, MultipartRoundTrip)
{
    const qint64 size = 16 * MiB;
    RoundTrip(MakeFile("big", size, 7), "multi/frames.7z", size, 4);
}

// Keys whose characters the signature must see escaped exactly as sent come
// back under the same key, and the listing names each one as it was stored.
TEST_P(S3Compatibility, AwkwardKeysRoundTripAndListExactly)
{
    // Each key breaks under a particular slip: "+" read as a space, "%41%2F" decoded to "A/", "&"
    // and "=" taken as query separators, or "//" collapsed to a single slash.
    const std::vector<std::string> keys = {"keys/with space/file name.txt",
                                           "keys/渲染 结果/帧 01.exr",
                                           "keys/a+b.txt",
                                           "keys/100%.txt",
                                           "keys/%41%2F.txt",
                                           "keys/tilde~name",
                                           "keys/k=v&x=y.txt",
                                           "keys/double//slash.txt"};
    std::list<S3::UploadObject::Type> uploads;
    quint32 seed = 0;
    for (const auto& key : keys) {
        // Seeds run from 1 to 8 and sizes from 101 to 108 bytes, so contents swapped between two
        // keys would show.
        ++seed;
        uploads.push_back(S3::UploadObject::New(MakeFile(QString("src%1").arg(seed), 100 + seed, seed), bucket, key));
    }
    const auto up = S3::Upload(Sync::Context::New(), auth, uploads, nullptr);
    ASSERT_TRUE(up) << up.error();

    EXPECT_EQ(Keys("keys/"), std::set<std::string>(keys.begin(), keys.end()));

    std::list<S3::DownloadObject::Type> downloads;
    for (size_t i = 0; i < keys.size(); ++i)
        downloads.push_back(S3::DownloadObject::New(bucket, keys[i], Path(QString("back%1").arg(i)).toStdString(), -1));
    const auto down = S3::Download(Sync::Context::New(), auth, downloads, nullptr);
    ASSERT_TRUE(down) << down.error();
    for (size_t i = 0; i < keys.size(); ++i) {
        // Downloads count from 0 and sources from 1: keys[0] was uploaded from src1 and comes back
        // as back0.
        EXPECT_EQ(NetTest::FileMd5(Path(QString("back%1").arg(i))), NetTest::FileMd5(Path(QString("src%1").arg(i + 1))))
            << keys[i];
        const auto stored = TestKit::GetObject(state, QString::fromStdString(bucket), QString::fromStdString(keys[i]));
        ASSERT_TRUE(stored) << stored.error().toStdString();
        EXPECT_TRUE(*stored == TestKit::ReadFile(Path(QString("src%1").arg(i + 1)))) << keys[i];
    }
}

// Both stores hand out at most 1,000 keys a page: the listing must follow on.
TEST_P(S3Compatibility, ListingGoesPastTheFirstPage)
{
    constexpr int count = 1001;
    const std::string source = MakeFile("tiny", 3, 1);
    std::list<S3::UploadObject::Type> uploads;
    std::set<std::string> keys;
    for (int i = 0; i < count; ++i) {
        // The number is padded to four digits, so 7 gives "many/0007.txt" and the last key is
        // "many/1000.txt".
        const std::string key = QString("many/%1.txt").arg(i, 4, 10, QChar('0')).toStdString();
        keys.insert(key);
        uploads.push_back(S3::UploadObject::New(source, bucket, key));
    }
    const auto up = S3::Upload(Sync::Context::New(), auth, uploads, nullptr);
    ASSERT_TRUE(up) << up.error();

    EXPECT_EQ(Keys("many/"), keys);
    // 1,001 objects of 3 bytes make 3,003. A failed call gives -1, which no sum of sizes can
    // equal.
    EXPECT_EQ(S3::PrefixSize(auth, bucket, "many/").value_or(-1), 3 * count);
}

// A deleted object leaves the listing; reading it fails with a reason and
// leaves no local file.
TEST_P(S3Compatibility, DeletedObjectIsGone)
{
    const std::string source = MakeFile("doomed", 500, 5);
    // The second object stays, to show that the delete removes the named key and nothing beside
    // it.
    std::list<S3::UploadObject::Type> uploads = {S3::UploadObject::New(source, bucket, "gone/a.bin"),
                                                 S3::UploadObject::New(source, bucket, "gone/b.bin")};
    ASSERT_TRUE(S3::Upload(Sync::Context::New(), auth, uploads, nullptr));

    const auto deleted = S3::DeleteObject(auth, bucket, "gone/a.bin");
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(Keys("gone/"), std::set<std::string>{"gone/b.bin"});
    EXPECT_FALSE(S3::ObjectHeader(auth->GetS3Client(), bucket, "gone/a.bin"));

    const QString local = Path("a.back");
    const auto down = S3::Download(Sync::Context::New(), auth,
                                   S3::DownloadObject::New(bucket, "gone/a.bin", local.toStdString(), -1), nullptr);
    ASSERT_FALSE(down);
    // The store's own error code must reach the caller, so a failure for another reason, such as a
    // lost connection, does not pass.
    EXPECT_NE(down.error().find("NoSuchKey"), std::string::npos) << down.error();
    EXPECT_FALSE(QFile::exists(local));
}

// Test names end in the row's index in kStores, as in
// "Stores/S3Compatibility.DeletedObjectIsGone/1" for swift, so reordering the rows changes what a
// name filter picks.
INSTANTIATE_TEST_SUITE_P(Stores, S3Compatibility, ::testing::ValuesIn(kStores));

} // namespace
