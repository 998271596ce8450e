#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <expected>
#include <map>
#include <memory>
#include <thread>

#include "HttpServer.h"
#include "S3TwelveBytes.h"
#include "Utils/S3.h"
#include "Support/Wait.h"

using TestKit::HttpReply;
using TestKit::HttpRequest;
using TestKit::HttpServer;

namespace {

const QString kObject = "/b/obj";
const QString kJoinHold = "join";

// How the fake store behaves towards one multipart upload of "b/obj" in
// three parts.
struct Script {
    int partTwoWithoutEtag = 0;      // replies to part 2 that end before their ETag
    bool holdCompletion = false;     // the completion waits for kJoinHold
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
        HttpReply reply = HttpReply::Text(200, {});
        if (number != "2" || partTwoReplies->fetch_add(1) >= script.partTwoWithoutEtag)
            reply.headers.append({"ETag", "\"e" + number + "\""});
        return reply;
    });
    server.Route("DELETE", kObject, HttpReply::Text(204, {}));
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

} // namespace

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
