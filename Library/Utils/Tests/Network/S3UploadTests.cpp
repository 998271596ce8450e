#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStringList>

#include <atomic>
#include <expected>
#include <map>
#include <memory>
#include <thread>

#include "HttpServer.h"
#include "Platform/Paths.h"
#include "S3TwelveBytes.h"
#include "Utils/S3.h"
#include "Support/Wait.h"

using TestKit::HttpReply;
using TestKit::HttpRequest;
using TestKit::HttpServer;

namespace {

const QString kObject = "/b/obj";
const QString kJoinHold = "join";
const QString kPartHold = "part";

// How the fake store behaves towards one multipart upload of "b/obj" in
// three parts.
struct Script {
    int partTwoWithoutEtag = 0;  // replies to part 2 that end before their ETag
    bool holdCompletion = false; // the completion waits for kJoinHold
    bool holdParts = false;      // every part waits for kPartHold
    int partStatus = 200;
    int abortStatus = 204;
    HttpReply completion = HttpReply::Text(200, "<CompleteMultipartUploadResult/>");
};

// A store that refuses a completion whose ETags are not the ones the parts
// were given.
void RouteStrictStore(HttpServer& server, const Script& script)
{
    auto partTwoReplies = std::make_shared<std::atomic<int>>(0);
    server.Route("POST", kObject, [script](const HttpRequest& request) {
        if (request.query.hasQueryItem("uploads"))
            return HttpReply::Text(200, "<InitiateMultipartUploadResult><UploadId>u1</UploadId>"
                                        "</InitiateMultipartUploadResult>");
        QStringList etags;
        static const QRegularExpression etag("<ETag>(.*?)</ETag>");
        for (auto match = etag.globalMatch(QString::fromUtf8(request.body)); match.hasNext();)
            etags << match.next().captured(1);
        if (etags != QStringList{"\"e1\"", "\"e2\"", "\"e3\""})
            return HttpReply::Text(400, "<Error><Code>InvalidPart</Code></Error>");
        HttpReply reply = script.completion;
        if (script.holdCompletion)
            reply.hold = kJoinHold;
        return reply;
    });
    server.Route("PUT", kObject, [script, partTwoReplies](const HttpRequest& request) {
        const QByteArray number = request.query.queryItemValue("partNumber").toUtf8();
        HttpReply reply = HttpReply::Text(script.partStatus, {});
        if (number != "2" || partTwoReplies->fetch_add(1) >= script.partTwoWithoutEtag)
            reply.headers.append({"ETag", "\"e" + number + "\""});
        if (script.holdParts)
            reply.hold = kPartHold;
        return reply;
    });
    server.Route("DELETE", kObject, HttpReply::Text(script.abortStatus, {}));
    server.Route("GET", "/b/other", HttpReply::Text(200, "other"));
}

S3::Timing ThreeParts()
{
    S3::Timing timing;
    timing.multipartThreshold = 6;
    timing.partSize = 5;
    timing.partWorkers = 2;
    timing.retryPause = std::chrono::milliseconds(10);
    return timing;
}

std::map<QByteArray, int> Count(const HttpServer& server)
{
    std::map<QByteArray, int> count; // "PUT 2", "COMPLETE", "DELETE", ...
    for (const HttpRequest& request : server.Requests()) {
        if (request.method == "PUT")
            ++count["PUT " + request.query.queryItemValue("partNumber").toUtf8()];
        else if (request.method == "POST" && request.query.hasQueryItem("uploadId"))
            ++count["COMPLETE"];
        else
            ++count[request.method];
    }
    return count;
}

// Fetches "b/other" from the server: any call to the store.
std::expected<void, std::string> FetchOther(const HttpServer& server)
{
    QTemporaryDir dir;
    const auto auth = S3::Auth::New("AK", "SK", "http://127.0.0.1:" + std::to_string(server.Port()), "r1", false);
    return S3::Download(nullptr, auth, S3::DownloadObject::New("b", "other", dir.filePath("other").toStdString()),
                        nullptr);
}

// The uploads recorded as open on a store, running or left.
int RecordedUploads()
{
    return QDir(Platform::Paths::CacheDir("ObjectStoreUploads")).entryList({"*.json"}, QDir::Files).size();
}

int Aborts(const HttpServer& server)
{
    int aborts = 0;
    for (const HttpRequest& request : server.Requests())
        aborts += request.method == "DELETE" && request.query.queryItemValue("uploadId") == "u1";
    return aborts;
}

} // namespace

// An upload whose abort never reached the store stays recorded, and the
// next call to that store aborts it: its parts do not stay on the store.
TEST(S3Upload, AnUploadLeftOpenIsAbortedByTheNextCall)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    Script script;
    script.partStatus = 500;
    script.abortStatus = 503; // the store is away
    RouteStrictStore(server, script);
    ASSERT_FALSE(NetTest::UploadTwelveBytes(server, ThreeParts()));
    EXPECT_EQ(RecordedUploads(), 1);
    const int triedBefore = Aborts(server);
    EXPECT_GE(triedBefore, 1);

    server.Route("DELETE", kObject, HttpReply::Text(204, {}));
    S3::Timing::Set(ThreeParts());
    const auto fetched = FetchOther(server);
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_EQ(Aborts(server), triedBefore + 1);
    EXPECT_EQ(RecordedUploads(), 0);
    ASSERT_TRUE(FetchOther(server));
    EXPECT_EQ(Aborts(server), triedBefore + 1);
    S3::Timing::Set({});
}

// An abort the store refuses (keys that may not abort that upload) keeps the
// record, and is not asked again at every call.
TEST(S3Upload, ARefusedAbortIsNotAskedAtEveryCall)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    Script script;
    script.partStatus = 500;
    script.abortStatus = 403;
    RouteStrictStore(server, script);
    ASSERT_FALSE(NetTest::UploadTwelveBytes(server, ThreeParts()));
    const int triedBefore = Aborts(server);
    S3::Timing::Set(ThreeParts());
    ASSERT_TRUE(FetchOther(server));
    EXPECT_EQ(Aborts(server), triedBefore + 1);
    ASSERT_TRUE(FetchOther(server));
    EXPECT_EQ(Aborts(server), triedBefore + 1);
    EXPECT_EQ(RecordedUploads(), 1);
    S3::Timing::Set({});
}

// An upload that is running is recorded too, and another call to the same
// store, in this process or another, leaves it alone.
TEST(S3Upload, ARunningUploadIsNotAbortedByAnotherCall)
{
    HttpServer server;
    ASSERT_TRUE(server.Start());
    Script script;
    script.holdParts = true;
    RouteStrictStore(server, script);
    std::expected<void, std::string> done;
    std::thread upload([&] { done = NetTest::UploadTwelveBytes(server, ThreeParts()); });
    const bool sending = TestKit::WaitFor([&] { return server.HeldCount(kPartHold) >= 1; });
    const int recorded = RecordedUploads();
    const auto fetched = FetchOther(server);
    server.Release(kPartHold);
    upload.join();
    ASSERT_TRUE(sending);
    EXPECT_EQ(recorded, 1);
    ASSERT_TRUE(fetched) << fetched.error();
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(Aborts(server), 0);
    EXPECT_EQ(RecordedUploads(), 0);
}

// A completion whose reply was lost has joined the parts; its repeat finds
// no upload. The object under the key, with the ETag those parts make, says
// the upload is done.
TEST(S3Upload, ACompletionWhoseReplyWasLostIsDone)
{
    struct Case {
        const char* name;
        QByteArray storedEtag; // "": the joined one
        bool done;
    };
    const Case cases[] = {
        {"stored from these parts", "", true},
        {"another object under the key", "\"0123456789abcdef0123456789abcdef-3\"", false},
    };
    for (const Case& c : cases) {
        HttpServer server;
        ASSERT_TRUE(server.Start());
        QByteArray digests;
        for (const QByteArray& part : {QByteArray("12345"), QByteArray("6789a"), QByteArray("bc")})
            digests += QCryptographicHash::hash(part, QCryptographicHash::Md5);
        const QByteArray joined = '"' + QCryptographicHash::hash(digests, QCryptographicHash::Md5).toHex() + "-3\"";
        auto completions = std::make_shared<std::atomic<int>>(0);
        server.Route("POST", kObject, [completions](const HttpRequest& request) {
            if (request.query.hasQueryItem("uploads"))
                return HttpReply::Text(200, "<InitiateMultipartUploadResult><UploadId>u1</UploadId>"
                                            "</InitiateMultipartUploadResult>");
            if (completions->fetch_add(1) == 0) {
                HttpReply lost;
                lost.mode = HttpReply::Mode::Drop;
                return lost;
            }
            return HttpReply::Text(404, "<Error><Code>NoSuchUpload</Code></Error>");
        });
        server.Route("PUT", kObject, [](const HttpRequest& request) {
            HttpReply reply = HttpReply::Text(200, {});
            reply.headers.append(
                {"ETag", '"' + QCryptographicHash::hash(request.body, QCryptographicHash::Md5).toHex() + '"'});
            return reply;
        });
        HttpReply head = HttpReply::Text(200, {});
        head.headers.append({"ETag", c.storedEtag.isEmpty() ? joined : c.storedEtag});
        server.Route("HEAD", kObject, head);
        server.Route("DELETE", kObject, HttpReply::Text(404, "<Error><Code>NoSuchUpload</Code></Error>"));
        const auto done = NetTest::UploadTwelveBytes(server, ThreeParts());
        EXPECT_EQ(bool(done), c.done) << c.name << ": " << (done ? std::string() : done.error());
        EXPECT_EQ(completions->load(), 2) << c.name;
        EXPECT_EQ(RecordedUploads(), 0) << c.name;
    }
}

// The completion names each part by the ETag the store gave it: a part whose
// reply ended before its ETag is sent again, and when it never gets one the
// upload fails on that part and no completion goes out.
TEST(S3Upload, CompletionNamesEveryPartByItsEtag)
{
    struct Case {
        const char* name;
        int partTwoWithoutEtag;
        bool stored;
        int partTwoSent;
    };
    const Case cases[] = {
        {"every reply with its ETag", 0, true, 1},
        {"one reply without ETag", 1, true, 2},
        {"no reply with ETag", 100, false, 3},
    };
    for (const Case& c : cases) {
        HttpServer server;
        ASSERT_TRUE(server.Start());
        Script script;
        script.partTwoWithoutEtag = c.partTwoWithoutEtag;
        RouteStrictStore(server, script);
        const auto done = NetTest::UploadTwelveBytes(server, ThreeParts());
        const auto count = Count(server);
        EXPECT_EQ(count.count("PUT 2") ? count.at("PUT 2") : 0, c.partTwoSent) << c.name;
        if (c.stored) {
            EXPECT_TRUE(done) << c.name << ": " << done.error();
            EXPECT_EQ(count.count("COMPLETE") ? count.at("COMPLETE") : 0, 1) << c.name;
        } else {
            ASSERT_FALSE(done) << c.name;
            EXPECT_NE(done.error().find("分片 2 的 ETag"), std::string::npos) << c.name << ": " << done.error();
            EXPECT_EQ(count.count("COMPLETE"), 0u) << c.name;
            EXPECT_EQ(count.count("DELETE") ? count.at("DELETE") : 0, 1) << c.name;
        }
    }
}

// A cancel that comes while the store joins the parts cannot undo the join:
// the call waits for the store and reports its answer, a stored object as
// stored and a refusal as the store's own error, never as cancelled.
TEST(S3Upload, CancelDuringTheJoinReportsTheStoresAnswer)
{
    struct Case {
        const char* name;
        HttpReply answer;
        const char* error; // expected in the error text; null: stored
    };
    const Case cases[] = {
        {"joined", HttpReply::Text(200, "<CompleteMultipartUploadResult/>"), nullptr},
        {"refused", HttpReply::Text(400, "<Error><Code>EntityTooSmall</Code></Error>"), "EntityTooSmall"},
    };
    for (const Case& c : cases) {
        HttpServer server;
        ASSERT_TRUE(server.Start());
        Script script;
        script.holdCompletion = true;
        script.completion = c.answer;
        RouteStrictStore(server, script);
        auto context = Sync::Context::New();
        std::expected<void, std::string> done;
        std::thread upload([&] { done = NetTest::UploadTwelveBytes(server, ThreeParts(), context); });
        const bool joining = TestKit::WaitFor([&] { return server.HeldCount(kJoinHold) == 1; });
        context->Cancel();
        server.Release(kJoinHold);
        upload.join();
        ASSERT_TRUE(joining) << c.name;
        if (!c.error) {
            EXPECT_TRUE(done) << c.name << ": " << done.error();
            EXPECT_EQ(Count(server).count("DELETE"), 0u) << c.name;
        } else {
            ASSERT_FALSE(done) << c.name;
            EXPECT_NE(done.error().find(c.error), std::string::npos) << c.name << ": " << done.error();
            EXPECT_EQ(done.error().find("取消"), std::string::npos) << c.name << ": " << done.error();
        }
    }
}
