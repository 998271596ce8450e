// Connection with the fallback endpoint, and login.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>

#include <future>
#include <QRegularExpression>

#include <Utils/MachineId.h>
#include <Utils/Settings.h>

#include "Controller/Controller.h"
#include "HttpServer.h"
#include "Session/ServiceSettings.h"
#include "SessionTestKit.h"

namespace {

using namespace VendrelTest;
using namespace std::chrono_literals;

// Lower-case hex of 32 characters; the tests compare it as text, so the case matters.
QString Md5Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Unlike SessionCalls, this fixture does not log in, so each test decides on endpoint, settings
// and token before the first connection.
class SessionLogin : public SessionTest {};

// Checks what the session adds to a login request or changes in it: the password becomes a salted
// hash, and version, GUID and MAC address are filled in although the caller leaves them unset.
TEST_F(SessionLogin, RequestCarriesHashGuidMacAndVersion)
{
    fake.Push("Login", LoginReply("tok"));
    bs::LoginReq request;
    request.set_user("用户");
    request.set_pass("密码");
    request.set_client_type(bs::LoginReq::CLIENT);
    const auto reply = session->Login(request);
    ASSERT_TRUE(reply.basic().ok());

    const auto calls = fake.Calls("Login");
    ASSERT_EQ(calls.size(), 1u);
    const auto sent = calls[0].As<bs::LoginReq>();
    EXPECT_EQ(sent.user(), "用户");
    // The password is turned into GBK before the salt is appended and the whole is hashed: 密码
    // becomes the four bytes C3 DC C2 EB, where UTF-8 would give six and a different hash. The
    // user name above goes out as UTF-8.
    EXPECT_EQ(QString::fromStdString(sent.pass()), Md5Hex(QByteArray("\xC3\xDC\xC2\xEBquvmelt")));
    // A literal on purpose: a change of the client version has to be repeated here.
    EXPECT_EQ(sent.client_version(), "6.0.2.4");
    EXPECT_EQ(QString::fromStdString(sent.client_guid()), Utils::GetClientGuid());
    EXPECT_EQ(QString::fromStdString(sent.mac_address()), Utils::GetMacAddr());
    EXPECT_EQ(sent.client_type(), bs::LoginReq::CLIENT);
    ASSERT_TRUE(calls[0].deadline.has_value());
    // The login's own deadline (2 s in tests), not the other calls'.
    EXPECT_LE(*calls[0].deadline, 2050ms);
    // Together the bounds tell this deadline from the one of other calls, which is above 3 s.
    EXPECT_GT(*calls[0].deadline, 1000ms);
}

TEST_F(SessionLogin, SaltIsASetting)
{
    // Must be set before the login, which reads the salt when it hashes the password.
    Settings::Instance()->Set("Vendrel", ServiceSettings::kPasswordSalt, "other");
    Login();
    const auto sent = fake.Calls("Login").at(0).As<bs::LoginReq>();
    // "secret" is the password sent by the kit's Login. It is ASCII, so the encoding has no
    // influence and the salt alone is tested.
    EXPECT_EQ(QString::fromStdString(sent.pass()), Md5Hex("secretother"));
}

// Token and asset keys are not visible from outside, so a sync after each login brings them out in
// the recorded requests.
TEST_F(SessionLogin, SuccessSetsTokenAndFreshKeys)
{
    ASSERT_TRUE(Login("first-token").basic().ok());
    fake.Set("SyncAsset", SyncReply(0));
    session->SyncAsset();
    ASSERT_TRUE(Login("second-token").basic().ok());
    session->SyncAsset();

    const auto syncs = fake.Calls("SyncAsset");
    ASSERT_EQ(syncs.size(), 2u);
    const auto a = syncs[0].As<bs::SyncAssetReq>();
    const auto b = syncs[1].As<bs::SyncAssetReq>();
    EXPECT_EQ(a.token(), "first-token");
    EXPECT_EQ(b.token(), "second-token");
    // The form QUuid::toString gives: lower-case hex with braces.
    const QRegularExpression uuid("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$");
    for (const auto& key : {a.basic_asset_key(), a.task_asset_key(), b.basic_asset_key(), b.task_asset_key()})
        EXPECT_TRUE(uuid.match(QString::fromStdString(key)).hasMatch()) << key;
    // The two keys differ from each other, and both change with a new login, even though the
    // session object is the same.
    EXPECT_NE(a.basic_asset_key(), a.task_asset_key());
    EXPECT_NE(a.basic_asset_key(), b.basic_asset_key());
    EXPECT_NE(a.task_asset_key(), b.task_asset_key());
}

// Syncs before and after the refused login must carry the same token and keys. The refusal
// contains a token of its own to show that `ok` decides, not the presence of a token.
TEST_F(SessionLogin, RefusedLoginChangesNothing)
{
    ASSERT_TRUE(Login("kept-token").basic().ok());
    fake.Set("SyncAsset", SyncReply(0));
    session->SyncAsset();

    bs::LoginResp refused;
    refused.mutable_basic()->set_ok(false);
    refused.mutable_basic()->set_msg("密码错误");
    refused.set_token("must-not-be-used");
    fake.Push("Login", refused);
    bs::LoginReq request;
    request.set_user("customer");
    request.set_pass("wrong");
    const auto reply = session->Login(request);
    EXPECT_FALSE(reply.basic().ok());
    EXPECT_EQ(reply.basic().msg(), "密码错误");
    // The caller still gets the reply as the server sent it, token included; it is the session's
    // state that ignores it.
    EXPECT_EQ(reply.token(), "must-not-be-used");

    session->SyncAsset();
    const auto syncs = fake.Calls("SyncAsset");
    ASSERT_EQ(syncs.size(), 2u);
    const auto before = syncs[0].As<bs::SyncAssetReq>();
    const auto after = syncs[1].As<bs::SyncAssetReq>();
    EXPECT_EQ(after.token(), "kept-token");
    EXPECT_EQ(after.basic_asset_key(), before.basic_asset_key());
    EXPECT_EQ(after.task_asset_key(), before.task_asset_key());
}

TEST_F(SessionLogin, FallbackEndpointWhenDefaultIsDown)
{
    TestKit::HttpServer http;
    ASSERT_TRUE(http.Start());
    // The configuration host names the fallback endpoint in the member `bs`, as host and port.
    // Here that is the fake, so the login can succeed by this route alone.
    http.Route("GET", "/kv-client-cfg/vdl.json",
               TestKit::HttpReply::Text(
                   200, QString("{\"bs\": \"%1\"}").arg(QString::fromStdString(fake.Address())).toUtf8()));
    SetConfigHost(http.Url());
    // Kept in a variable because the log line checked below names the port.
    const int closed = ClosedPort();
    SetServicePort(closed);

    LogCapture log;
    const auto reply = Login("fallback-token");
    EXPECT_TRUE(reply.basic().ok()) << reply.basic().msg();
    EXPECT_EQ(fake.CallCount("Login"), 1u);
    const auto failures = log.LinesStartingWith("BS连接失败 ");
    // One line for the default endpoint; the fallback connected and logs none.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "BS连接失败 127.0.0.1:" + std::to_string(closed));
    EXPECT_EQ(http.RequestCount("/kv-client-cfg/vdl.json"), 1);
}

TEST_F(SessionLogin, BothEndpointsDownGiveTransportFailure)
{
    TestKit::HttpServer http;
    ASSERT_TRUE(http.Start());
    // The fallback address is well formed but nothing listens there, so the session tries both
    // endpoints before it gives up.
    const int fallbackPort = ClosedPort();
    http.Route("GET", "/kv-client-cfg/vdl.json",
               TestKit::HttpReply::Text(200, QString("{\"bs\": \"127.0.0.1:%1\"}").arg(fallbackPort).toUtf8()));
    SetConfigHost(http.Url());
    SetServicePort(ClosedPort());

    LogCapture log;
    const auto reply = Login();
    EXPECT_FALSE(reply.basic().ok());
    // rfind with position 0 tests for a prefix. The rest of the text comes from gRPC and is not
    // fixed by the test.
    EXPECT_EQ(reply.basic().msg().rfind("请求服务器失败: ", 0), 0u) << reply.basic().msg();
    const auto failures = log.LinesStartingWith("BS连接失败 ");
    ASSERT_EQ(failures.size(), 2u);
    // The second line names the fallback, which shows the order: default first, then fallback.
    EXPECT_EQ(failures[1], "BS连接失败 127.0.0.1:" + std::to_string(fallbackPort));
}

// An answer of the configuration host that yields no usable fallback address.
struct BadFallbackCase {
    const char* name;
    int status;
    const char* body;
    const char* expectedLog; // prefix of the second ERROR line
};

void PrintTo(const BadFallbackCase& c, std::ostream* os)
{
    *os << c.name;
}

class SessionBadFallback : public SessionTest, public ::testing::WithParamInterface<BadFallbackCase> {};

// Without a fallback address there is no second attempt: one connection failure is logged, then
// one line with the reason, and the login ends as a transport failure.
TEST_P(SessionBadFallback, KeepsTheDefaultChannel)
{
    TestKit::HttpServer http;
    ASSERT_TRUE(http.Start());
    http.Route("GET", "/kv-client-cfg/vdl.json", TestKit::HttpReply::Text(GetParam().status, GetParam().body));
    SetConfigHost(http.Url());
    SetServicePort(ClosedPort());

    LogCapture log;
    const auto reply = Login();
    EXPECT_FALSE(reply.basic().ok());
    EXPECT_EQ(reply.basic().msg().rfind("请求服务器失败: ", 0), 0u);
    EXPECT_EQ(log.LinesStartingWith("BS连接失败 ").size(), 1u);
    EXPECT_EQ(log.LinesStartingWith(GetParam().expectedLog).size(), 1u);
}

// The URL prefix stops before the port, which differs between runs. NotJson expects the same line
// as NoMember: a body that does not parse counts as one without the address.
INSTANTIATE_TEST_SUITE_P(Cases, SessionBadFallback,
                         ::testing::Values(BadFallbackCase{"FetchFails", 500, "", "读取url失败 http://127.0.0.1"},
                                           BadFallbackCase{"NoMember", 200, "{\"other\": 1}", "BS备用地址为空 "},
                                           BadFallbackCase{"NotJson", 200, "<html>", "BS备用地址为空 "}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a login there is no connection to use. The wrapper must return an ordinary failed reply,
// and nothing may reach the fake.
TEST_F(SessionLogin, CallBeforeAnyLoginGivesTransportFailure)
{
    const auto reply = session->FindUsableNodeTypeList(pb::APP_TYPE_MAX);
    EXPECT_FALSE(reply.basic().ok());
    EXPECT_EQ(reply.basic().msg().rfind("请求服务器失败: ", 0), 0u);
    EXPECT_EQ(fake.Calls().size(), 0u);
}

TEST_F(SessionLogin, LoginTransportFailureText)
{
    // The connection works and the call itself fails, so the status message is known and the whole
    // text can be compared.
    fake.Push("Login", FakeVendrel::Reply::Error(grpc::StatusCode::UNAVAILABLE, "service gone"));
    bs::LoginReq request;
    const auto reply = session->Login(request);
    EXPECT_FALSE(reply.basic().ok());
    EXPECT_EQ(reply.basic().msg(), "请求服务器失败: service gone");
}

TEST_F(SessionLogin, PasswordHashTokenAndKeysNeverLogged)
{
    LogCapture log;
    // Lets INFO lines through, so that the most talkative output of login and sync is searched as
    // well. The level goes back to WARNING before the checks.
    FLAGS_minloglevel = google::INFO;
    ASSERT_TRUE(Login("secret-token-value-xyz").basic().ok());
    fake.Set("SyncAsset", SyncReply(0));
    session->SyncAsset();
    FLAGS_minloglevel = google::WARNING;
    // The values to search for are taken from what the fake received, since the session makes the
    // key and the hash itself.
    const auto sent = fake.Calls("SyncAsset").at(0).As<bs::SyncAssetReq>();
    const auto hash = fake.Calls("Login").at(0).As<bs::LoginReq>().pass();
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.find("secret-token-value-xyz"), std::string::npos) << line;
        EXPECT_EQ(line.find(hash), std::string::npos) << line;
        EXPECT_EQ(line.find(sent.basic_asset_key()), std::string::npos) << line;
    }
}

TEST_F(SessionLogin, TlsSettingMakesASecureChannel)
{
    // The fake speaks plaintext: a TLS channel to it cannot log in.
    Settings::Instance()->Set("Vendrel", ServiceSettings::kServiceTls, "true");
    // The fallback host is closed too; otherwise a failed TLS connection could lead to a fetch of
    // another address.
    SetConfigHost(QString("http://127.0.0.1:%1").arg(ClosedPort()));
    const auto reply = Login();
    EXPECT_FALSE(reply.basic().ok());
    EXPECT_EQ(reply.basic().msg().rfind("请求服务器失败: ", 0), 0u);
    // The handshake fails before any request is sent, so the fake records no login.
    EXPECT_EQ(fake.CallCount("Login"), 0u);

    // The same session succeeds once the setting is off, so the setting is read again at login and
    // not kept from the first one.
    Settings::Instance()->Set("Vendrel", ServiceSettings::kServiceTls, "false");
    EXPECT_TRUE(Login().basic().ok());
}

TEST(SessionInstance, ConcurrentFirstCallsMakeOneSession)
{
    // std::launch::async forces real threads; the default policy could defer both calls and run
    // them in turn on this one.
    auto a = std::async(std::launch::async, []() { return Session::Instance(); });
    auto b = std::async(std::launch::async, []() { return Session::Instance(); });
    Session* first = a.get();
    EXPECT_EQ(first, b.get());
    EXPECT_EQ(first, Session::Instance());
    // The hub lives on the GUI thread even when a worker created it.
    EXPECT_EQ(Controller::Instance()->thread(), QCoreApplication::instance()->thread());
}

} // namespace
