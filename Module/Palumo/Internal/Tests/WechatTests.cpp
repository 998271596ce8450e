// The WeChat QR-code requests against the loopback HTTP server.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <Utils/Settings.h>

#include "HttpServer.h"
#include "Main/LogCapture.h"
#include "Support/Wait.h"
#include "PalumoTestKit.h"
#include "ServiceSettings.h"

namespace {

// Each test runs on a new fixture object, so its server starts with no routes and no recorded
// requests from the test before.
class SessionWechat : public ::testing::Test {
protected:
    void SetUp() override
    {
        PalumoTest::UseShortTiming();
        // A fatal failure here makes gtest skip the test body, so no test talks to a server that
        // did not start.
        ASSERT_TRUE(server.Start());
        // The settings object is shared by the whole process, so the address of this test's own
        // server has to be written again for each test.
        Settings::Instance()->Set(ServiceSettings::kGroup, ServiceSettings::kWebApiBase, server.Url());
    }
    TestKit::HttpServer server;
};

// One scripted reply and what the scan call must make of it; `error` is compared only when `ok` is
// false.
struct ReplyCase {
    const char* name;
    int status;
    const char* body;
    bool ok;
    const char* error;
};

TEST_F(SessionWechat, ReplyTable)
{
    // Only the JSON number 1 counts as success: "1" as a string, a missing code and 2 are all
    // refused. A refusal hands on `msg`, or an empty text when `msg` is no string or the body is
    // no JSON.
    const std::vector<ReplyCase> cases = {
        {"success", 200, R"({"code":1,"data":{"open_id":"oid","url":"u"}})", true, ""},
        {"code as string", 200, R"({"code":"1","msg":"m","data":{"open_id":"oid"}})", false, "m"},
        {"missing code", 200, R"({"msg":"未扫码"})", false, "未扫码"},
        {"other code", 200, R"({"code":2,"msg":"等待"})", false, "等待"},
        {"msg not a string", 200, R"({"code":0,"msg":5})", false, ""},
        {"not JSON", 200, "<html>", false, ""},
        {"success without keys", 200, R"({"code":1})", true, ""},
    };
    for (const auto& c : cases) {
        // The path is routed anew for each case, so the table relies on the latest reply replacing
        // the one before.
        server.Route("POST", "/api/wechat/scanResult", TestKit::HttpReply::Text(c.status, c.body));
        // The marker shows whether the call touched `error`: a success must leave it, a refusal
        // must overwrite it, even with an empty text.
        QString error = "unchanged";
        QString openId;
        QString url;
        const bool ok = Session::WechatScanResult(error, openId, url, "abc");
        EXPECT_EQ(ok, c.ok) << c.name;
        if (ok) {
            EXPECT_EQ(error, "unchanged") << c.name;
            // Only the first case carries data. A bare {"code":1} still succeeds, and both outputs
            // stay empty.
            if (std::string(c.name) == "success") {
                EXPECT_EQ(openId, "oid");
                EXPECT_EQ(url, "u");
            } else {
                EXPECT_TRUE(openId.isEmpty() && url.isEmpty()) << c.name;
            }
        } else {
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.name;
        }
    }
}

TEST_F(SessionWechat, HttpFailureGivesItsText)
{
    server.Route("POST", "/api/wechat/qrcode", TestKit::HttpReply::Text(500, "boom"));
    QString error;
    QString key;
    QString code;
    EXPECT_FALSE(Session::WechatQrcode(error, key, code));
    // The sentence itself is not fixed here, only that a 500 never fails silently.
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SessionWechat, TransportFailuresReadAsSentencesWithTheRawTextInTheLog)
{
    // The port number is used twice: in the address to call and as the text the log must contain,
    // because the raw message is expected to name it.
    const int closed = TestKit::ClosedPort();
    server.Route("POST", "/api/wechat/qrcode", TestKit::HttpReply::Text(404, "gone"));
    const struct {
        const char* name;
        QString base;
        QString error;
        std::string logged;
    } cases[] = {
        {"refused port", QString("http://127.0.0.1:%1").arg(closed), "无法连接服务器，请检查网络连接后重试。",
         std::to_string(closed)},
        {"not found", server.Url(), "服务器上找不到该服务（HTTP 404），请稍后重试或联系客服。", "HTTP 404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the address from SetUp, so the first case never reaches the server and only the
        // second one meets the 404 route.
        Settings::Instance()->Set(ServiceSettings::kGroup, ServiceSettings::kWebApiBase, c.base);
        // Made inside the loop and before the request, so that each case is checked against its
        // own log lines.
        TestKit::LogCapture log;
        QString error;
        QString key;
        QString code;
        EXPECT_FALSE(Session::WechatQrcode(error, key, code));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(log.Contains(c.logged)) << "the raw text goes to the log";
    }
}

// Pins the request bodies byte for byte, including the space after the colon, so a change of JSON
// writer shows up here.
TEST_F(SessionWechat, ExactBodies)
{
    server.Route("POST", "/api/wechat/qrcode",
                 TestKit::HttpReply::Text(200, R"({"code":1,"data":{"event_key":"ek","qrcode":"qr"}})"));
    server.Route("POST", "/api/wechat/scanResult", TestKit::HttpReply::Text(200, R"({"code":0})"));
    QString error;
    QString key;
    QString code;
    ASSERT_TRUE(Session::WechatQrcode(error, key, code));
    EXPECT_EQ(key, "ek");
    EXPECT_EQ(code, "qr");

    QString openId;
    QString url;
    // The scan results are ignored: the route answers code 0, and only what was sent matters here.
    Session::WechatScanResult(error, openId, url, "abc");
    // The key holds a quote, a backslash and a newline, the characters that would break the JSON
    // if they were pasted in unescaped.
    Session::WechatScanResult(error, openId, url, "a\"b\\c\n");
    const auto requests = server.Requests();
    // Fatal on a mismatch, because the lines below index the three requests.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].body, "{}");
    EXPECT_EQ(requests[1].body, R"({"event_key": "abc"})");
    EXPECT_EQ(requests[2].body, R"({"event_key": "a\"b\\c\u000a"})");
    // Parsing the body back shows that the escaping loses nothing and that the key did not spill
    // into a second member.
    const QJsonObject parsed = QJsonDocument::fromJson(requests[2].body).object();
    EXPECT_EQ(parsed.size(), 1);
    EXPECT_EQ(parsed.value("event_key").toString(), "a\"b\\c\n");
}

TEST(ServiceSettings, DefaultsToHttpsOnTheServiceHost)
{
    // Given only a host, the base address gains the https scheme and an explicit port 443.
    Settings::Instance()->Set(ServiceSettings::kGroup, ServiceSettings::kServiceHost, "bs.example.org");
    EXPECT_EQ(ServiceSettings::WebApiBase(), "https://bs.example.org:443");
}

} // namespace
