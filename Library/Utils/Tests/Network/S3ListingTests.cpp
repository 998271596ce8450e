/*
 * Checks that S3::ListObjects returns either a whole listing or an error, against a local
 * HttpServer whose handlers play a store of 2,500 keys. Each test routes GET /b to a handler that
 * works out the page from the query alone, so the store keeps no state between requests. The
 * fixture starts the server before it builds the Auth, which needs the port. It also changes
 * S3::Timing, which the S3 code shares, and puts the defaults back afterwards. Listings run on
 * another thread, so that a test can poll them and cancel their context.
 */
#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>

#include <chrono>
#include <future>
#include <set>

#include "HttpServer.h"
#include "Utils/S3.h"
#include "Support/Wait.h"

using TestKit::HttpReply;
using TestKit::HttpRequest;
using TestKit::HttpServer;

namespace {

// At 1,000 to a page the keys split into 1,000, 1,000 and 500: a first page, a middle one and a
// short last one.
constexpr int kEntries = 2500;
constexpr int kPageSize = 1000;

// The zero padding makes byte order the same as number order, k/0999 before k/1000. The marker
// handler compares keys as bytes and depends on this.
QByteArray KeyOf(int index)
{
    return "k/" + QByteArray::number(index).rightJustified(4, '0');
}

QByteArray Contents(int from, int to)
{
    QByteArray xml;
    for (int i = from; i < to; ++i)
        xml += "<Contents><Key>" + KeyOf(i) + "</Key><Size>1</Size><ETag>\"e\"</ETag></Contents>";
    return xml;
}

// One ListObjectsV2 page of the 2,500 entries; the continuation token names
// the page. The store puts its paging elements after the entries, so a cut
// page loses them.
QByteArray V2Page(int page, bool withTruncated = true)
{
    const int from = page * kPageSize;
    const int to = std::min(kEntries, from + kPageSize);
    const bool more = to < kEntries;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult><Name>b</Name><Prefix>k/</Prefix>"
                     "<KeyCount>" +
                     QByteArray::number(to - from) + "</KeyCount>" + Contents(from, to);
    if (withTruncated)
        xml += QByteArray("<IsTruncated>") + (more ? "true" : "false") + "</IsTruncated>";
    if (more)
        xml += "<NextContinuationToken>p" + QByteArray::number(page + 1) + "</NextContinuationToken>";
    return xml + "</ListBucketResult>";
}

int PageOf(const HttpRequest& request)
{
    const QString token = request.query.queryItemValue("continuation-token", QUrl::FullyDecoded);
    return token.isEmpty() ? 0 : token.mid(1).toInt();
}

class S3ListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        S3::Timing timing;
        timing.attempts = 2;
        timing.retryPause = std::chrono::milliseconds(1);
        S3::Timing::Set(timing);
        auth = S3::Auth::New("AK", "SK", "http://127.0.0.1:" + std::to_string(server.Port()), "r1", false);
    }
    void TearDown() override { S3::Timing::Set({}); }

    // Lists "b/k/" on a thread of its own; a listing that does not end in
    // time is cancelled, so a fault fails the test rather than hanging it.
    std::expected<std::list<S3::ObjectInfo>, std::string> List(const Sync::Context::Type& context)
    {
        auto listed = std::async(std::launch::async, [&] { return S3::ListObjects(context, auth, "b", "k/"); });
        const bool ended = TestKit::WaitFor(
            [&] { return listed.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
        if (!ended) {
            // Cancelling is what lets get() below return; without it the test would block there
            // for as long as the listing runs.
            context->Cancel();
            ADD_FAILURE() << "the listing did not end";
        }
        return listed.get();
    }

    HttpServer server;
    S3::Auth::Type auth;
};

} // namespace

// A second page that is not a whole listing fails the listing instead of
// being taken for the last page.
TEST_F(S3ListingTest, BrokenPageFailsTheListing)
{
    struct Case {
        const char* name;
        std::function<HttpReply()> secondPage;
    };
    // Every case answers page 1, the second of three, with status 200, so the fault has to be
    // found in the body or its length.
    const Case cases[] = {
        {"connection dropped mid-body",
         [] {
             // Half the page ends among the entries, before IsTruncated and the token. No length
             // is declared, so there is no byte count to hold the body against.
             HttpReply reply = HttpReply::Text(200, V2Page(1).left(V2Page(1).size() / 2));
             reply.mode = HttpReply::Mode::NoLength;
             return reply;
         }},
        {"shorter than Content-Length",
         [] {
             HttpReply reply = HttpReply::Text(200, V2Page(1).left(V2Page(1).size() / 2));
             reply.mode = HttpReply::Mode::ShortBody;
             reply.declaredLength = V2Page(1).size();
             return reply;
         }},
        {"not well-formed", [] { return HttpReply::Text(200, QByteArray(V2Page(1)).replace("</Key>", "</Kez>")); }},
        {"no IsTruncated", [] { return HttpReply::Text(200, V2Page(1, false)); }},
        {"truncated with nothing to go on with",
         [] {
             // There is neither a token nor a last key to use as a marker, so the promised next
             // page cannot be asked for.
             return HttpReply::Text(200, "<ListBucketResult><KeyCount>0</KeyCount><IsTruncated>true</IsTruncated>"
                                         "</ListBucketResult>");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Route("GET", "/b", [&c](const HttpRequest& request) {
            const int page = PageOf(request);
            return page == 1 ? c.secondPage() : HttpReply::Text(200, V2Page(page));
        });
        const auto listed = List(Sync::Context::New());
        ASSERT_FALSE(listed) << listed->size() << " entries reported as the whole listing";
        EXPECT_NE(listed.error().find("列举对象失败 b/k/"), std::string::npos) << listed.error();
    }
    // The same store, whole, gives every entry once.
    server.Route("GET", "/b", [](const HttpRequest& request) { return HttpReply::Text(200, V2Page(PageOf(request))); });
    const auto listed = List(Sync::Context::New());
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_EQ(listed->size(), size_t(kEntries));
}

// A store whose continuation tokens come round again fails after the repeat,
// not when memory runs out.
TEST_F(S3ListingTest, RepeatedTokenFailsPromptly)
{
    struct Case {
        const char* name;
        int cycle; // tokens the store hands out in turn
    };
    for (const Case& c : {Case{"same token", 1}, Case{"two tokens in turn", 2}}) {
        SCOPED_TRACE(c.name);
        server.Route("GET", "/b", [&c](const HttpRequest& request) {
            // With cycle 1 the token is p1 each time. With cycle 2 a request without a token gets
            // p1, p1 gets p2 (1 % 2 + 1) and p2 gets p1 again (2 % 2 + 1).
            const int next = PageOf(request) % c.cycle + 1;
            return HttpReply::Text(200, "<ListBucketResult><IsTruncated>true</IsTruncated>" + Contents(0, kPageSize) +
                                            "<NextContinuationToken>p" + QByteArray::number(next) +
                                            "</NextContinuationToken></ListBucketResult>");
        });
        const int before = server.RequestCount("/b");
        const auto listed = List(Sync::Context::New());
        ASSERT_FALSE(listed);
        EXPECT_NE(listed.error().find("重复"), std::string::npos) << listed.error();
        // The repeat shows after one request without a token and one for each token: 2 requests
        // for cycle 1, 3 for cycle 2.
        EXPECT_LE(server.RequestCount("/b") - before, c.cycle + 1);
    }
}

// Cancelling while a page is on its way ends the listing at once, as
// cancelled, and asks for no further page.
TEST_F(S3ListingTest, CancelDuringSlowListing)
{
    server.Route("GET", "/b", [](const HttpRequest& request) {
        HttpReply reply = HttpReply::Text(200, V2Page(PageOf(request)));
        if (PageOf(request) == 1)
            reply.hold = "second page";
        return reply;
    });
    const auto context = Sync::Context::New();
    auto listed = std::async(std::launch::async, [&] { return S3::ListObjects(context, auth, "b", "k/"); });
    ASSERT_TRUE(TestKit::WaitFor([&] { return server.HeldCount("second page") == 1; }));
    const auto cancelledAt = std::chrono::steady_clock::now();
    context->Cancel();
    const bool ended =
        TestKit::WaitFor([&] { return listed.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
    // Released after the wait, so the listing cannot have ended because the page came. It has to
    // precede the assert: a return from there would wait in the destructor of the future while the
    // page is still held.
    server.Release("second page");
    ASSERT_TRUE(ended);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, std::chrono::seconds(5));
    const auto result = listed.get();
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("已取消"), std::string::npos) << result.error();
    // Page 0 and the held page; a retry of the cancelled page would make it 3.
    EXPECT_EQ(server.RequestCount("/b"), 2);
}

// A store that answers in the older marker form is read to the end, going on
// after NextMarker, or after the last key when it names none.
TEST_F(S3ListingTest, MarkerFormIsReadToTheEnd)
{
    for (const bool nextMarker : {true, false}) {
        SCOPED_TRACE(nextMarker ? "NextMarker" : "last key");
        server.Route("GET", "/b", [nextMarker](const HttpRequest& request) {
            const QByteArray marker = request.query.queryItemValue("marker", QUrl::FullyDecoded).toUtf8();
            int from = 0;
            // Skips the keys up to and including the marker: k/0999 gives from = 1000, so the page
            // holds 1000 to 1999. An empty marker starts at 0.
            while (from < kEntries && !marker.isEmpty() && KeyOf(from) <= marker)
                ++from;
            const int to = std::min(kEntries, from + kPageSize);
            const bool more = to < kEntries;
            QByteArray xml = "<ListBucketResult><Name>b</Name><Prefix>k/</Prefix><Marker>" + marker +
                             "</Marker><MaxKeys>1000</MaxKeys><IsTruncated>" + (more ? "true" : "false") +
                             "</IsTruncated>";
            // NextMarker is the last key of the page, k/0999 for the first. When it is left out,
            // the client has to take the same key from the entries.
            if (more && nextMarker)
                xml += "<NextMarker>" + KeyOf(to - 1) + "</NextMarker>";
            return HttpReply::Text(200, xml + Contents(from, to) + "</ListBucketResult>");
        });
        const auto listed = List(Sync::Context::New());
        ASSERT_TRUE(listed) << listed.error();
        ASSERT_EQ(listed->size(), size_t(kEntries));
        std::set<std::string> keys;
        for (const S3::ObjectInfo& object : *listed)
            keys.insert(object.key);
        // The list size above counts repeats and the set does not, so equal sizes mean that no key
        // came twice. The last key shows that the end was reached.
        EXPECT_EQ(keys.size(), size_t(kEntries));
        EXPECT_EQ(*keys.rbegin(), KeyOf(kEntries - 1).toStdString());
    }
}
