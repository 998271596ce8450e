#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <expected>
#include <map>

#include "HttpServer.h"
#include "S3TwelveBytes.h"
#include "Support/Files.h"
#include "Utils/S3.h"

using TestKit::HttpReply;
using TestKit::HttpRequest;
using TestKit::HttpServer;

namespace {

const QByteArray kEmptyList = "<ListBucketResult><IsTruncated>false</IsTruncated></ListBucketResult>";

// A store that takes one multipart upload of "b/obj"; its completion answers
// after `completionDelayMs`.
void RouteMultipartStore(HttpServer& server, int completionDelayMs = 0)
{
    server.Route("POST", "/b/obj", [completionDelayMs](const HttpRequest& request) {
        if (request.query.hasQueryItem("uploads"))
            return HttpReply::Text(200, "<InitiateMultipartUploadResult><UploadId>u1</UploadId>"
                                        "</InitiateMultipartUploadResult>");
        HttpReply reply = HttpReply::Text(200, "<CompleteMultipartUploadResult/>");
        reply.delayMs = completionDelayMs;
        return reply;
    });
    server.Route("PUT", "/b/obj", [](const HttpRequest& request) {
        HttpReply reply = HttpReply::Text(200, {});
        reply.headers.append({"ETag", "\"e" + request.query.queryItemValue("partNumber").toUtf8() + "\""});
        return reply;
    });
}

} // namespace

// Virtual-host addressing puts the bucket in the host name; an IP endpoint or
// a bucket that is no valid host label falls back to path style.
TEST(S3Addressing, BucketInHostOrPath)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    server.Route("GET", "/", HttpReply::Text(200, kEmptyList));
    server.Route("GET", "/bkt", HttpReply::Text(200, kEmptyList));
    server.Route("GET", "/my.bucket", HttpReply::Text(200, kEmptyList));
    const QString port = QString::number(server.Port());

    struct Case {
        std::string endpoint;
        bool virtualHost;
        std::string bucket;
        QByteArray host;
        QString path;
    };
    const Case cases[] = {
        {"http://localhost:" + port.toStdString(), true, "bkt", "bkt.localhost:" + port.toUtf8(), "/"},
        {"http://localhost:" + port.toStdString(), false, "bkt", "localhost:" + port.toUtf8(), "/bkt"},
        {"http://127.0.0.1:" + port.toStdString(), true, "bkt", "127.0.0.1:" + port.toUtf8(), "/bkt"},
        {"http://localhost:" + port.toStdString(), true, "my.bucket", "localhost:" + port.toUtf8(), "/my.bucket"},
    };
    int seen = 0;
    for (const Case& c : cases) {
        const auto auth = S3::Auth::New("AK", "SK", c.endpoint, "r1", c.virtualHost);
        const auto listed = S3::ListObjects(auth, c.bucket, "a/b c", "/");
        ASSERT_TRUE(listed) << c.endpoint << " " << c.bucket << ": " << listed.error();
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), ++seen);
        const HttpRequest& request = requests.last();
        EXPECT_EQ(request.headers.value("host"), c.host);
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.query.queryItemValue("prefix", QUrl::FullyDecoded), "a/b c");
        // Signed now, in UTC, with the day in the credential's scope.
        const QByteArray date = request.headers.value("x-amz-date");
        QDateTime signedAt = QDateTime::fromString(QString::fromLatin1(date), "yyyyMMddTHHmmssZ");
        signedAt.setTimeSpec(Qt::UTC);
        ASSERT_TRUE(signedAt.isValid()) << date.toStdString();
        EXPECT_LT(std::abs(signedAt.secsTo(QDateTime::currentDateTimeUtc())), 60) << date.toStdString();
        EXPECT_TRUE(request.headers.value("authorization")
                        .startsWith("AWS4-HMAC-SHA256 Credential=AK/" + date.left(8) + "/r1/s3/aws4_request"));
    }
}

// The query goes out in canonical form: keys sorted, strict escapes, and a
// key without value written "key=".
TEST(S3Addressing, QueryIsSentCanonical)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    QByteArray rawQuery;
    server.Route("GET", "/b", [&rawQuery](const HttpRequest& request) {
        rawQuery = request.query.toString(QUrl::FullyEncoded).toUtf8();
        return HttpReply::Text(200, kEmptyList);
    });
    const auto auth = S3::Auth::New("AK", "SK", "http://127.0.0.1:" + std::to_string(server.Port()), "r1", false);
    ASSERT_TRUE(S3::ListObjects(auth, "b", "目录/x+y", "/"));
    EXPECT_EQ(rawQuery, "delimiter=%2F&list-type=2&prefix=%E7%9B%AE%E5%BD%95%2Fx%2By");
}

// A 503 and a cut-off body are tried again; the file and the progress show
// the object once, not the bytes of the failed attempts.
TEST(S3Addressing, TransientFailuresAreRetried)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    const QByteArray content(200000, 'q');
    std::atomic<int> calls{0};
    server.Route("GET", "/b/obj", [&](const HttpRequest&) {
        const int n = ++calls;
        if (n == 1)
            return HttpReply::Text(503, "<Error><Code>SlowDown</Code></Error>");
        HttpReply reply = HttpReply::Text(200, n == 2 ? content.left(50000) : content);
        if (n == 2) {
            reply.mode = HttpReply::Mode::ShortBody;
            reply.declaredLength = content.size();
        }
        return reply;
    });
    S3::Timing timing;
    timing.retryPause = std::chrono::milliseconds(10);
    timing.reportInterval = std::chrono::milliseconds(0);
    S3::Timing::Set(timing);
    QTemporaryDir dir;
    const auto auth = S3::Auth::New("AK", "SK", "http://127.0.0.1:" + std::to_string(server.Port()), "r1", false);
    qint64 increments = 0;
    Sync::Speed last;
    const auto done = S3::Download(Sync::Context::New(), auth,
                                   S3::DownloadObject::New("b", "obj", dir.filePath("obj").toStdString(), -1),
                                   [&](const Sync::Speed::Type& s) {
                                       increments += s->increment;
                                       last = *s;
                                   });
    S3::Timing::Set({});
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(calls.load(), 3);
    QFile file(dir.filePath("obj"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
    EXPECT_EQ(increments, content.size());
    EXPECT_EQ(last.transferredSize, content.size());
    EXPECT_EQ(last.percent, 100);
}

// Every body goes out under the SHA-256 of its own bytes, also a part sent
// again after the connection broke; the parts put together are the file.
TEST(S3Addressing, PayloadHashIsTheBodySent)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    QMutex mutex;
    std::map<int, QByteArray> parts; // part number -> body last received
    int dropped = 0;
    server.Route("POST", "/b/big", [](const HttpRequest& request) {
        if (request.query.hasQueryItem("uploads"))
            return HttpReply::Text(200, "<InitiateMultipartUploadResult><UploadId>u1</UploadId>"
                                        "</InitiateMultipartUploadResult>");
        return HttpReply::Text(200, "<CompleteMultipartUploadResult/>");
    });
    server.Route("PUT", "/b/big", [&](const HttpRequest& request) {
        const int number = request.query.queryItemValue("partNumber").toInt();
        QMutexLocker lock(&mutex);
        if (number == 2 && dropped++ == 0) {
            HttpReply reply;
            reply.mode = HttpReply::Mode::Drop; // the whole body was read, no answer comes
            return reply;
        }
        parts[number] = request.body;
        HttpReply reply = HttpReply::Text(200, {});
        reply.headers.append({"ETag", "\"e" + QByteArray::number(number) + "\""});
        return reply;
    });
    server.Route("PUT", "/b/small", HttpReply::Text(200, {}));

    S3::Timing timing;
    timing.multipartThreshold = 1 << 20;
    timing.partSize = 256 << 10;
    timing.partWorkers = 2;
    timing.uploadMemory = 512 << 10;
    timing.retryPause = std::chrono::milliseconds(10);
    S3::Timing::Set(timing);
    QTemporaryDir dir;
    auto write = [&dir](const QString& name, int size) {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator(size).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        TestKit::WriteFile(dir.filePath(name), bytes);
        return bytes;
    };
    const QByteArray big = write("big", 1200 * 1024);
    const QByteArray small = write("small", 300 * 1024);
    const auto auth = S3::Auth::New("AK", "SK", "http://127.0.0.1:" + std::to_string(server.Port()), "r1", false);
    const auto done = S3::Upload(Sync::Context::New(), auth,
                                 {S3::UploadObject::New(dir.filePath("big").toStdString(), "b", "big"),
                                  S3::UploadObject::New(dir.filePath("small").toStdString(), "b", "small")},
                                 nullptr);
    S3::Timing::Set({});
    ASSERT_TRUE(done) << done.error();

    int puts = 0;
    for (const HttpRequest& request : server.Requests()) {
        const QByteArray hash = QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(request.headers.value("x-amz-content-sha256"), hash)
            << request.method.constData() << " " << request.path.toStdString();
        EXPECT_TRUE(request.headers.value("authorization").contains("x-amz-content-sha256"));
        puts += request.method == "PUT";
    }
    EXPECT_EQ(dropped, 2);
    EXPECT_EQ(puts, 5 + 1 + 1); // five parts, part 2 again, the small file
    QByteArray joined;
    for (const auto& [number, body] : parts)
        joined += body;
    EXPECT_EQ(parts.size(), 5u);
    EXPECT_EQ(joined, big);
    const auto requests = server.Requests();
    const auto smallPut =
        std::find_if(requests.begin(), requests.end(), [](const HttpRequest& r) { return r.path == "/b/small"; });
    ASSERT_NE(smallPut, requests.end());
    EXPECT_EQ(smallPut->body, small);
}

// Each part carries the MD5 of its own bytes (Base64), the short last part
// too, which the store checks on arrival; the start declares no checksum
// and the completion lists every part's ETag in order and nothing else, the
// form every store takes.
TEST(S3Addressing, EachPartCarriesTheMd5OfItsBytes)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    RouteMultipartStore(server);

    S3::Timing timing;
    timing.multipartThreshold = 6;
    timing.partSize = 5;
    timing.partWorkers = 2;
    const auto done = NetTest::UploadTwelveBytes(server, timing);
    ASSERT_TRUE(done) << done.error();

    const std::map<QByteArray, QByteArray> expected = {{"12345", "gnzLDuqKcGxMNKFokfhOew=="},
                                                       {"6789a", "8aHryGDVVwOOnBCNEzI95Q=="},
                                                       {"bc", "U2CvNb3p69jwH0ktwFlZPA=="}};
    QByteArray completion;
    int parts = 0;
    for (const HttpRequest& request : server.Requests()) {
        for (const QByteArray& name : request.headers.keys())
            EXPECT_FALSE(name.startsWith("x-amz-checksum")) << name.toStdString();
        if (request.method == "PUT") {
            ++parts;
            ASSERT_EQ(expected.count(request.body), 1u) << request.body.toStdString();
            EXPECT_EQ(request.headers.value("content-md5"), expected.at(request.body));
            EXPECT_TRUE(request.headers.value("authorization").contains("content-md5"));
        } else if (request.query.hasQueryItem("uploadId")) {
            completion = request.body;
        }
    }
    EXPECT_EQ(parts, 3);
    EXPECT_EQ(completion, "<CompleteMultipartUpload>"
                          "<Part><PartNumber>1</PartNumber><ETag>\"e1\"</ETag></Part>"
                          "<Part><PartNumber>2</PartNumber><ETag>\"e2\"</ETag></Part>"
                          "<Part><PartNumber>3</PartNumber><ETag>\"e3\"</ETag></Part>"
                          "</CompleteMultipartUpload>");
}

// The store answers the completion only once it has joined the parts: a
// completion slower than the limit of small calls still ends the upload,
// sent once, as long as it stays within the time the parts allow.
TEST(S3Addressing, CompletionMayTakeLongerThanASmallCall)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    RouteMultipartStore(server, 1500); // past the small-call limit of one second

    S3::Timing timing;
    timing.multipartThreshold = 6;
    timing.partSize = 5;
    timing.requestTimeout = std::chrono::seconds(1);
    timing.retryPause = std::chrono::milliseconds(10);
    const auto done = NetTest::UploadTwelveBytes(server, timing); // three parts
    ASSERT_TRUE(done) << done.error();
    int completions = 0;
    for (const HttpRequest& request : server.Requests())
        completions += request.method == "POST" && request.query.hasQueryItem("uploadId");
    EXPECT_EQ(completions, 1);
}
