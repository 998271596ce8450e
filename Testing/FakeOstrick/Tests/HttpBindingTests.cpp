/*
 * Sends one real HTTP POST to the fake and follows its held reply from arrival to release,
 * checking the fake's call log and the HTTP server's counts on the way.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "FakeOstrick/Server.h"
#include "HttpServer.h"
#include "Support/Wait.h"

// A held answer over the HTTP binding waits on the HTTP server, which lets
// it go when the test releases its name there.
TEST(FakeOstrickHttp, HeldAnswerWaitsForItsRelease)
{
    // Declared before the HTTP server and so destroyed after it, because the bound routes point
    // back to the fake.
    FakeOstrick::Server fake;
    TestKit::HttpServer http;
    ASSERT_TRUE(http.Start());
    fake.BindHttp(http);
    fake.Push("FindLuckySpinRemaining", FakeOstrick::Reply::Http(200, R"({"Basic":{"Ok":true}})").Held("spin"));

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(http.Url("/find_lucky_spin_remaining")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArray("{}")));
    // Once the hold shows, the script has already answered, so an unfinished reply below means
    // held and not merely slow to arrive.
    ASSERT_TRUE(TestKit::WaitFor([&] { return http.HeldCount("spin") == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(fake.CallCount("FindLuckySpinRemaining"), 1u);
    EXPECT_FALSE(reply->isFinished());

    http.Release("spin");
    ASSERT_TRUE(TestKit::WaitFor([&] { return reply->isFinished(); }, std::chrono::seconds(30)));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->readAll(), R"({"Basic":{"Ok":true}})");
    // Polled, so the test does not depend on the server counting the reply before the client sees
    // it finish.
    EXPECT_TRUE(
        TestKit::WaitFor([&] { return http.ReplyCount("/find_lucky_spin_remaining") == 1; }, std::chrono::seconds(30)));
}
