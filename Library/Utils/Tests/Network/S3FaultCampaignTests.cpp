// Object-store calls through a proxy that breaks requests on purpose, in
// front of the moto server: whatever a call reports, the store and the local
// folder must agree with it.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "FaultProxy.h"
#include "MotoFixture.h"
#include "S3TestFiles.h"
#include "Utils/S3.h"

using namespace std::chrono_literals;
using TestKit::FaultProxy;
using Fault = TestKit::FaultProxy::Fault;

namespace {

constexpr qint64 MiB = 1 << 20;

struct Source {
    std::string key;
    std::string path;
    qint64 size = 0;
    QByteArray md5;
};

class S3FaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto state = TestKit::ReadMotoState();
        ASSERT_TRUE(state) << state.error().toStdString();
        moto = *state;
        auto made = TestKit::NewBucket(moto);
        ASSERT_TRUE(made) << made.error().toStdString();
        bucket = made->toStdString();
        proxy = std::make_unique<FaultProxy>(moto.endpoint);
        ASSERT_TRUE(proxy->Start());
        direct = AuthAt(moto.endpoint);
        proxied = AuthAt(proxy->Endpoint());
        S3::Init();
        S3::Timing timing = NetTest::SmallParts();
        timing.retryPause = 30ms;
        timing.stallTimeout = 2s; // below the proxy's stalls
        timing.requestTimeout = 5s;
        timing.connectTimeout = 5s;
        timing.attempts = 3;
        S3::Timing::Set(timing);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { S3::Timing::Set({}); }

    S3::Auth::Type AuthAt(const QString& endpoint) const { return NetTest::StoreAuth(moto, endpoint); }

    Source MakeFile(const std::string& key, qint64 size, quint32 seed)
    {
        const QString path = dir.filePath("src/" + QString::fromStdString(key));
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(NetTest::WritePatternFile(path, size, seed)) << key;
        return {key, path.toStdString(), size, NetTest::FileMd5(path)};
    }

    // MD5 of what the store holds, read without the proxy; empty when absent.
    QByteArray StoredMd5(const Source& source)
    {
        if (source.size < 16 * MiB) {
            const auto bytes =
                TestKit::GetObject(moto, QString::fromStdString(bucket), QString::fromStdString(source.key));
            return bytes ? QCryptographicHash::hash(*bytes, QCryptographicHash::Md5).toHex() : QByteArray();
        }
        const QString local = dir.filePath("check/big");
        const auto fetched =
            S3::Download(Sync::Context::New(), direct,
                         S3::DownloadObject::New(bucket, source.key, local.toStdString(), -1), nullptr);
        const QByteArray md5 = fetched ? NetTest::FileMd5(local) : QByteArray();
        QFile::remove(local);
        return md5;
    }

    // The objects under prefix as the store lists them, without the proxy.
    std::map<std::string, std::int64_t> Stored(const std::string& prefix)
    {
        std::map<std::string, std::int64_t> stored;
        const auto listed = S3::ListObjects(direct, bucket, prefix);
        EXPECT_TRUE(listed) << listed.error();
        if (listed)
            for (const auto& object : *listed)
                stored[object.key] = object.size;
        return stored;
    }

    QStringList OpenUploads()
    {
        const auto open = TestKit::ListOpenUploads(moto, QString::fromStdString(bucket));
        EXPECT_TRUE(open) << open.error().toStdString();
        return open.value_or(QStringList());
    }

    TestKit::MotoState moto;
    std::string bucket;
    std::unique_ptr<FaultProxy> proxy;
    S3::Auth::Type direct;
    S3::Auth::Type proxied;
    QTemporaryDir dir;
};

// The key a failed download call names ("下载 bucket/key 失败: ...").
std::string FailedKey(const std::string& error, const std::string& bucket)
{
    const std::string head = "下载 " + bucket + "/";
    const size_t start = error.find(head);
    if (start == std::string::npos)
        return {};
    const size_t end = error.find(" 失败", start + head.size());
    return end == std::string::npos ? std::string() : error.substr(start + head.size(), end - start - head.size());
}

std::string Lines(const QStringList& list)
{
    return list.join(", ").toStdString();
}

// What the proxy saw for these keys, and what it did: a failure's story.
std::string History(const FaultProxy& proxy, const QStringList& keys)
{
    const QList<QByteArray> lines = proxy.FirstLines();
    const QList<Fault> faults = proxy.Faults();
    std::string story;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (const QString& key : keys) {
            const QByteArray path = "/" + QUrl::toPercentEncoding(key, "/");
            const QByteArray prefix = "prefix=" + QUrl::toPercentEncoding(key);
            if (lines[i].contains(path + "?") || lines[i].endsWith(path) || lines[i].contains(prefix)) {
                story += "\n  " + std::string(TestKit::FaultName(faults.value(i))) + ": " + lines[i].toStdString();
                break;
            }
        }
    }
    return story;
}

} // namespace

// Random faults (seeded: S3_FAULT_SEED repeats a run) on about one request
// in eight, over a 200 MiB file and 300 small ones: up, listed, down.
TEST_F(S3FaultTest, CampaignOfRandomFaults)
{
    QElapsedTimer clock;
    clock.start();
    const std::uint64_t seed = qEnvironmentVariableIsSet("S3_FAULT_SEED")
                                   ? qEnvironmentVariable("S3_FAULT_SEED").toULongLong()
                                   : std::random_device{}();
    std::cout << "fault seed " << seed << " (S3_FAULT_SEED=" << seed << " repeats the run)" << std::endl;
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("S3_FAULT_SEED=" + std::to_string(seed));
    proxy->Seed(seed, QByteArray::fromStdString(bucket));

    std::mt19937_64 random(seed);
    const Source big = MakeFile("campaign/big.bin", 200 * MiB, quint32(seed));
    std::vector<Source> small;
    for (int i = 0; i < 300; ++i) {
        const qint64 cap = i % 3 == 0 ? 100 : i % 3 == 1 ? 10 * 1024 : 400 * 1024;
        const qint64 size = 1 + qint64(random() % std::uint64_t(cap));
        small.push_back(MakeFile("campaign/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".bin", size,
                                 quint32(seed) + quint32(i) + 1));
    }

    const auto add = [&](Fault fault, double probability, std::int64_t spread, std::chrono::milliseconds stall = 0ms) {
        FaultProxy::Rule rule = FaultProxy::Rule::Of(fault);
        rule.probability = probability;
        rule.offsetSpread = spread;
        rule.stall = stall;
        proxy->AddRule(rule);
    };
    add(Fault::CutReply, 0.035, 700);   // in the head, or early in the body
    add(Fault::CutRequest, 0.03, 4000); // in the head, or early in the body
    add(Fault::Status500Before, 0.025, 0);
    add(Fault::Status500After, 0.03, 0);
    add(Fault::Stall, 0.015, 400, 3s);

    // Five upload calls of 60 small files; the middle one carries the big file.
    struct Call {
        std::vector<const Source*> files;
        bool ok = false;
        std::string error;
    };
    std::vector<Call> uploads(5);
    for (size_t i = 0; i < small.size(); ++i)
        uploads[i % uploads.size()].files.push_back(&small[i]);
    uploads[2].files.push_back(&big);
    for (size_t n = 0; n < uploads.size(); ++n) {
        std::list<S3::UploadObject::Type> objects;
        for (const Source* file : uploads[n].files)
            objects.push_back(S3::UploadObject::New(file->path, bucket, file->key));
        const auto done = S3::Upload(Sync::Context::New(), proxied, objects, nullptr);
        uploads[n].ok = bool(done);
        uploads[n].error = done ? std::string() : done.error();
        std::cout << "upload call " << n << ": " << (done ? "ok" : "failed: " + done.error()) << std::endl;
    }

    // Every file of a call that reported success is stored; every stored
    // object holds its file's bytes, whatever its call reported.
    std::map<std::string, std::int64_t> stored = Stored("campaign/");
    for (const Call& call : uploads) {
        for (const Source* file : call.files) {
            if (call.ok) {
                EXPECT_TRUE(stored.count(file->key)) << "reported stored, missing: " << file->key;
            }
            if (stored.count(file->key)) {
                EXPECT_EQ(stored[file->key], file->size) << file->key;
                EXPECT_EQ(StoredMd5(*file), file->md5) << "stored bytes differ: " << file->key;
            }
        }
    }

    // A listing is complete or fails; never a part of it as a success.
    int listedOk = 0;
    for (int n = 0; n < 4; ++n) {
        const auto listed = S3::ListObjects(Sync::Context::New(), proxied, bucket, "campaign/");
        if (!listed) {
            std::cout << "listing " << n << " failed: " << listed.error() << std::endl;
            continue;
        }
        ++listedOk;
        std::map<std::string, std::int64_t> seen;
        for (const auto& object : *listed)
            seen[object.key] = object.size;
        EXPECT_EQ(seen, stored) << "listing " << n << " reported OK but differs from the store";
    }

    // Downloads into a fresh folder: a success leaves every file whole, a
    // failure leaves the failed file absent, and nothing else is left behind.
    std::map<std::string, const Source*> byKey;
    for (const Source& file : small)
        byKey[file.key] = &file;
    byKey[big.key] = &big;
    const QString down = dir.filePath("down");
    std::set<QString> wanted;
    std::vector<std::vector<std::string>> batches(5);
    size_t next = 0;
    for (const auto& [key, size] : stored)
        batches[key == big.key ? 2 : next++ % batches.size()].push_back(key);
    for (size_t n = 0; n < batches.size(); ++n) {
        std::list<S3::DownloadObject::Type> objects;
        for (const std::string& key : batches[n]) {
            const QString local = down + "/" + QString::fromStdString(key);
            wanted.insert(local);
            objects.push_back(S3::DownloadObject::New(bucket, key, local.toStdString(), stored[key]));
        }
        const auto done = S3::Download(Sync::Context::New(), proxied, objects, nullptr);
        std::cout << "download call " << n << ": " << (done ? "ok" : "failed: " + done.error()) << std::endl;
        if (!done) {
            const std::string failed = FailedKey(done.error(), bucket);
            EXPECT_FALSE(failed.empty()) << "failure names no object: " << done.error();
            if (!failed.empty()) {
                EXPECT_FALSE(QFile::exists(down + "/" + QString::fromStdString(failed)))
                    << "failed download left its file: " << failed;
            }
        }
        for (const std::string& key : batches[n]) {
            const QString local = down + "/" + QString::fromStdString(key);
            if (done) {
                EXPECT_TRUE(QFile::exists(local)) << "reported downloaded, missing: " << key;
            }
            if (QFile::exists(local)) {
                EXPECT_EQ(NetTest::FileMd5(local), byKey[key]->md5) << "downloaded bytes differ: " << key;
            }
        }
    }
    QStringList strays;
    for (QDirIterator it(down, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (!wanted.count(path))
            strays.append(path.mid(down.size() + 1));
    }
    EXPECT_TRUE(strays.isEmpty()) << "left in the download folder: " << Lines(strays);

    // With the proxy healthy, the next call to the store leaves no upload open.
    proxy->ClearRules();
    const Source after = MakeFile("campaign/after.bin", 1000, 7);
    const auto last =
        S3::Upload(Sync::Context::New(), proxied, S3::UploadObject::New(after.path, bucket, after.key), nullptr);
    EXPECT_TRUE(last) << last.error();
    const QStringList open = OpenUploads();
    EXPECT_TRUE(open.isEmpty()) << "open uploads left: " << Lines(open) << History(*proxy, open);

    std::cout << "requests " << proxy->Requests();
    for (Fault fault :
         {Fault::None, Fault::CutReply, Fault::CutRequest, Fault::Status500Before, Fault::Status500After, Fault::Stall})
        std::cout << ", " << TestKit::FaultName(fault) << " " << proxy->Count(fault);
    std::cout << "; listings ok " << listedOk << "/4; " << clock.elapsed() / 1000.0 << " s" << std::endl;
}

// The create reply lost after the store opened the upload: the call opens
// another one and succeeds, and must not leave the first one open. Cut in
// the head, a reply comes as a 200 without a body; so may the listing that
// tells the lost upload from those open before.
TEST_F(S3FaultTest, LostCreateReplyLeavesNoSecondUpload)
{
    const std::int64_t afterStatusLine = sizeof "HTTP/1.1 200 OK\r\n" - 1;
    struct Case {
        const char* where;
        std::int64_t offset;
        bool listingCut;
    };
    const Case cases[] = {{"in the status line", 9, false},
                          {"after the status line", afterStatusLine, false},
                          {"in the body", 400, false},
                          {"after the status line, the listing before it too", afterStatusLine, true}};
    int n = 0;
    int cuts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        proxy->ClearRules();
        FaultProxy::Rule cut = FaultProxy::Rule::Of(Fault::CutReply, "POST", "?uploads", c.offset);
        cut.nth = 1;
        proxy->AddRule(cut);
        if (c.listingCut) {
            FaultProxy::Rule listing = FaultProxy::Rule::Of(Fault::CutReply, "GET", "uploads=", afterStatusLine);
            listing.nth = 1;
            proxy->AddRule(listing);
        }
        ++n;
        cuts += c.listingCut ? 2 : 1;
        const Source file = MakeFile("create/" + std::to_string(n) + ".bin", 7 * MiB, quint32(n));
        const auto up =
            S3::Upload(Sync::Context::New(), proxied, S3::UploadObject::New(file.path, bucket, file.key), nullptr);
        ASSERT_TRUE(up) << up.error();
        EXPECT_EQ(proxy->Count(Fault::CutReply), cuts);
        int creates = 0;
        for (const QByteArray& line : proxy->FirstLines())
            creates += line.startsWith("POST ") && line.contains("?uploads") ? 1 : 0;
        EXPECT_EQ(creates, 2 * n); // the lost one and the one that came back
        EXPECT_EQ(StoredMd5(file), file.md5);
        const QStringList open = OpenUploads();
        EXPECT_TRUE(open.isEmpty()) << "open uploads left: " << Lines(open);
    }
}

// Every create reply cut after its status line: the call fails, and closes
// before it returns what the replies that named nothing opened.
TEST_F(S3FaultTest, CreateNeverNamedLeavesNoUpload)
{
    proxy->AddRule(FaultProxy::Rule::Of(Fault::CutReply, "POST", "?uploads", qint64(sizeof "HTTP/1.1 200 OK\r\n" - 1)));
    const Source file = MakeFile("create/unnamed.bin", 7 * MiB, 3);
    const auto up =
        S3::Upload(Sync::Context::New(), proxied, S3::UploadObject::New(file.path, bucket, file.key), nullptr);
    ASSERT_FALSE(up);
    EXPECT_NE(up.error().find("存储服务未返回分片上传编号"), std::string::npos) << up.error();
    EXPECT_EQ(proxy->Count(Fault::CutReply), S3::Timing::Get().attempts);
    const QStringList open = OpenUploads();
    EXPECT_TRUE(open.isEmpty()) << "open uploads left: " << Lines(open);
}

// An outage in the middle of a multipart upload fails it; the next call to
// that store, an upload or a download, closes the upload left open.
TEST_F(S3FaultTest, OutageMidUploadIsClosedByTheNextCall)
{
    S3::Timing timing = S3::Timing::Get();
    timing.partWorkers = 2;
    S3::Timing::Set(timing);
    ASSERT_TRUE(TestKit::PutObject(moto, QString::fromStdString(bucket), "outage/present.bin", "here"));
    for (const char* next : {"upload", "download"}) {
        SCOPED_TRACE(next);
        std::atomic<int> parts{0};
        FaultProxy* const outage = proxy.get();
        proxy->OnRequest([&parts, outage](const QByteArray& line) {
            if (line.contains("partNumber=") && ++parts == 3)
                outage->SetDown(true);
        });
        const Source file = MakeFile("outage/" + std::string(next) + ".bin", 30 * MiB, 5);
        const auto up =
            S3::Upload(Sync::Context::New(), proxied, S3::UploadObject::New(file.path, bucket, file.key), nullptr);
        EXPECT_FALSE(up);
        EXPECT_GT(proxy->Refused(), 0);
        proxy->OnRequest(nullptr);
        proxy->SetDown(false);
        ASSERT_FALSE(OpenUploads().isEmpty()) << "the outage left nothing open to clean";

        if (std::string(next) == "upload") {
            const Source small = MakeFile("outage/small.bin", 100, 6);
            const auto again = S3::Upload(Sync::Context::New(), proxied,
                                          S3::UploadObject::New(small.path, bucket, small.key), nullptr);
            ASSERT_TRUE(again) << again.error();
        } else {
            const auto fetched = S3::Download(
                Sync::Context::New(), proxied,
                S3::DownloadObject::New(bucket, "outage/present.bin", dir.filePath("present").toStdString()), nullptr);
            ASSERT_TRUE(fetched) << fetched.error();
        }
        const QStringList open = OpenUploads();
        EXPECT_TRUE(open.isEmpty()) << "open uploads left: " << Lines(open);
    }
}

// A part's reply cut before its ETag header: the part is sent again and the
// object is stored whole.
TEST_F(S3FaultTest, PartReplyCutBeforeETagIsSentAgain)
{
    FaultProxy::Rule cut =
        FaultProxy::Rule::Of(Fault::CutReply, "PUT", "partNumber=", qint64(sizeof "HTTP/1.1 200 OK\r\n" - 1));
    cut.nth = 1;
    proxy->AddRule(cut);
    const Source file = MakeFile("parts/cut.bin", 12 * MiB + 7, 9);
    const auto up =
        S3::Upload(Sync::Context::New(), proxied, S3::UploadObject::New(file.path, bucket, file.key), nullptr);
    ASSERT_TRUE(up) << up.error();
    EXPECT_EQ(proxy->Count(Fault::CutReply), 1);
    int partRequests = 0;
    for (const QByteArray& line : proxy->FirstLines())
        partRequests += line.contains("partNumber=") ? 1 : 0;
    EXPECT_EQ(partRequests, 4); // three parts, one of them twice
    EXPECT_EQ(StoredMd5(file), file.md5);
    const QStringList open = OpenUploads();
    EXPECT_TRUE(open.isEmpty()) << "open uploads left: " << Lines(open);
}
