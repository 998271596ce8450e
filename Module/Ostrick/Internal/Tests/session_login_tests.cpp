// Login: request fields, retries, texts, a change of account, forgetting the
// identity, the links of a signed-in session and what never reaches a log.
#include <Utils/QAESEncryption.h>

#include "Common/ostrick_timing.h"
#include "Common/session_settings.h"
#include "session_test_kit.h"

namespace OstrickTest {
namespace {

// The complete text of a login that found no server. It is compared exactly, line breaks included.
const char kNoServer[] = "1.您本地网络未连接\n2.您启用了翻墙工具\n3.DNS解析错误";

// Builds a login reply. The defaults for token and user id suit a refusal; a reply that accepts
// the login passes both.
pb::LoginResponse loginReply(bool ok, const std::string& msg, const std::string& token = "", quint32 userId = 0)
{
    pb::LoginResponse reply;
    reply.mutable_basic()->set_ok(ok);
    reply.mutable_basic()->set_msg(msg);
    reply.set_sessiontoken(token);
    reply.set_userid(userId);
    return reply;
}

// Undoes the encryption of a login field in reverse order: Base64, then AES, then padding. decode
// leaves the PKCS7 padding in place, hence the separate removePadding.
QString decrypt(const std::string& field)
{
    QAESEncryption aes(QAESEncryption::AES_128, QAESEncryption::ECB, QAESEncryption::PKCS7);
    // AES-128 takes exactly 16 bytes. This must equal the key the session encrypts with, or the
    // decrypted fields no longer match.
    const QByteArray key = "QpXs4BiY8cSz3Gkw";
    return QString::fromUtf8(
        aes.removePadding(aes.decode(QByteArray::fromBase64(QByteArray::fromStdString(field)), key)));
}

using LoginTest = SessionTest;

TEST_F(LoginTest, RequestCarriesTheFourFields)
{
    const QString password = "密码Pässwörd";
    // Queued replies are used in order: the gRPC call gets the failure, and the HTTP call that
    // follows it gets the success.
    fake->Push("Login", down());
    fake->Push("Login", loginReply(true, "", "tok-0123456789abcdef", 42));
    QString error;
    ASSERT_TRUE(session()->login("user@example.com", password, &error)) << error.toStdString();
    const auto calls = fake->Calls("Login");
    ASSERT_EQ(calls.size(), 2u);
    // Both transports have to carry the same fields, so the same checks run on each recorded call.
    for (const auto& call : calls) {
        SCOPED_TRACE(call.transport);
        const auto request = call.As<pb::LoginRequest>();
        EXPECT_EQ(decrypt(request.loginid()), "user@example.com");
        EXPECT_EQ(decrypt(request.password()), password);
        EXPECT_EQ(request.mac(), session()->mac().toStdString());
        EXPECT_EQ(request.clientversion(), "6.0.2.4");
    }
    EXPECT_EQ(calls[0].transport, "grpc");
    ASSERT_TRUE(calls[0].deadline);
    // The tolerance of 200 ms allows for the time between setting the deadline and recording it.
    EXPECT_NEAR(calls[0].deadline->count(), OstrickTiming::Get().shortCallDeadline.count(), 200);
    EXPECT_EQ(calls[1].transport, "http");
    EXPECT_EQ(calls[1].path, "/login");
    // gRPC failure then HTTP success: the HTTP reply counts, no pause.
    EXPECT_EQ(session()->userId(), 42);
    EXPECT_EQ(pauseCount(), 0);
    EXPECT_EQ(logs->LinesStartingWith("GRPC登陆 account: user@example.com").size(), 1u);
    EXPECT_EQ(logs->LinesStartingWith("Http登陆 account: user@example.com").size(), 1u);
}

TEST_F(LoginTest, NoServerTenAttemptsFivePauses)
{
    // Working on a copy changes the connect limit alone and keeps the other timings. At 100 ms,
    // ten attempts that run into the limit take about a second instead of ten full limits.
    OstrickTiming timing = OstrickTiming::Get();
    timing.connectLimit = std::chrono::milliseconds(100);
    OstrickTiming::Set(timing);
    setSetting(sessionSettings::kServiceHost, loopbackForProcess(1));
    QString error;
    EXPECT_FALSE(session()->login("user", "secret", &error));
    EXPECT_EQ(error, kNoServer);
    // Two attempts share one pause, so ten attempts give five.
    EXPECT_EQ(pauseCount(), 5);
    // One line for each attempt: a failed attempt does not stop the next from looking for a server
    // again.
    EXPECT_EQ(logs->LinesStartingWith("连接BS超时").size(), 10u);
    EXPECT_TRUE(fake->Calls().empty());
    EXPECT_EQ(session()->userId(), -1);
}

TEST_F(LoginTest, AttemptTexts)
{
    QString error;
    bool refused = false;
    fake->Push("Login", FakeGrpc::Reply::Error(grpc::StatusCode::UNAVAILABLE, "gone away"));
    // Calling the single attempt directly shows its own text, which the retries in login() could
    // replace.
    EXPECT_FALSE(session()->grpcLogin("user", "secret", &error, &refused));
    // A transport failure is not a refusal. The flag keeps the two apart, since a refusal ends a
    // login at once while a transport failure leads to another attempt.
    EXPECT_FALSE(refused);
    // UNAVAILABLE is code 14 in gRPC, hence the number both here and in the log line.
    EXPECT_EQ(error, "gRPC 错误\nerror code: 14\nerror message: gone away");
    EXPECT_EQ(logs->LinesStartingWith("gRPC 错误: 14 gone away").size(), 1u);

    fake->Push("Login", FakeGrpc::Reply::Http(503, "busy"));
    EXPECT_FALSE(session()->httpLogin("user", "secret", &error, &refused));
    EXPECT_FALSE(refused);
    // The user gets a general text; the HTTP status and body do not appear in it.
    EXPECT_EQ(error, "网络状态不佳，请重新登录客户端。");
}

TEST_F(LoginTest, RefusalEndsAtOnce)
{
    // An answer that says no ends the login, even with an empty text, and so does an HTTP body
    // that does not parse. That last row needs two calls, because the gRPC attempt has to fail
    // before HTTP is tried.
    const struct {
        const char* name;
        std::vector<FakeGrpc::Reply> replies;
        std::size_t calls;
        QString text;
    } cases[] = {
        {"gRPC refusal", {FakeGrpc::Reply::Of(loginReply(false, "账号或密码错误"))}, 1, "账号或密码错误"},
        {"empty refusal", {FakeGrpc::Reply::Of(loginReply(false, ""))}, 1, ""},
        {"HTTP body that does not parse", {down(), FakeGrpc::Reply::Http(200, "<html>")}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The number of calls is checked for each row, so those of the previous row have to go
        // first.
        fake->ClearCalls();
        for (const auto& reply : c.replies)
            fake->Push("Login", reply);
        // No row expects this start value, so it shows that login() overwrites the text even when
        // the refusal is empty.
        QString error = "before";
        EXPECT_FALSE(session()->login("user", "secret", &error));
        EXPECT_EQ(error, c.text);
        EXPECT_EQ(fake->CallCount("Login"), c.calls);
        EXPECT_EQ(pauseCount(), 0);
    }
    EXPECT_EQ(session()->userId(), -1);
}

TEST_F(LoginTest, KeySettingOfTheWrongLengthFailsBeforeSending)
{
    // This key has 9 bytes where the cipher needs 16. The error names the required length, and the
    // login ends without a call or a pause.
    setSetting(sessionSettings::kLoginFieldKey, "short-key");
    QString error;
    EXPECT_FALSE(session()->login("user", "secret", &error));
    EXPECT_TRUE(error.contains("16")) << error.toStdString();
    EXPECT_TRUE(fake->Calls().empty());
    EXPECT_EQ(pauseCount(), 0);
}

// Builds a reply that fills the parts a change of account has to clear: the basic asset, the task
// map and the two keys.
pb::SyncAssetsResponse syncWithTask(const std::string& taskId, pb::TaskStatus status)
{
    pb::SyncAssetsResponse reply;
    reply.mutable_basic()->set_ok(true);
    pb::Assets* assets = reply.mutable_assets();
    assets->set_basicassetdirty(true);
    assets->set_basicassetkey("bk");
    assets->mutable_basicasset()->set_nickname("nick");
    assets->set_taskassetssyncmode(pb::All);
    assets->set_taskassetskey("tk");
    (*assets->mutable_taskassets())[taskId].set_status(status);
    return reply;
}

TEST_F(LoginTest, AnotherAccountStartsWithEmptyCaches)
{
    login("tok-0123456789abcdef", 7);
    fake->Push("SyncAssets", syncWithTask("t1", pb::Rendering));
    pb::FindUsableNodeTypeResponse nodes;
    nodes.mutable_basic()->set_ok(true);
    nodes.add_usablenodetype()->set_id(pb::NodeType(10));
    fake->Push("FindUsableNodeType", nodes);
    pb::FindRenderConfigListResponse configs;
    configs.mutable_basic()->set_ok(true);
    configs.add_configlist()->set_id(3);
    fake->Push("FindRenderConfigList", configs);
    quint32 wait = 0;
    pb::Assets assets;
    QString error;
    QList<SessionRe::RenderConfig> list;
    // These are assertions because the checks for empty caches further down would prove nothing if
    // the caches had never been filled.
    ASSERT_TRUE(session()->syncAssets(&wait, &assets, &error));
    ASSERT_TRUE(session()->findUsableNodeType(&error));
    ASSERT_TRUE(session()->findRenderConfigList(&list, &error));
    ASSERT_TRUE(session()->isTaskRendering("t1"));

    // The same account again keeps everything.
    login("tok-0123456789abcdef-2", 7);
    EXPECT_TRUE(session()->isTaskRendering("t1"));
    EXPECT_EQ(session()->usableNodeTypes().size(), 1);

    login("tok-fedcba9876543210", 8);
    EXPECT_EQ(session()->userId(), 8);
    EXPECT_FALSE(session()->isTaskRendering("t1"));
    EXPECT_EQ(session()->basicAsset().nickname(), "");
    EXPECT_TRUE(session()->usableNodeTypes().isEmpty());
    EXPECT_TRUE(session()->cachedRenderConfigs(0).isEmpty());
    // The next sync starts over with empty keys.
    ASSERT_TRUE(session()->syncAssets(&wait, &assets, &error));
    const auto request = fake->Calls("SyncAssets").at(0).As<pb::SyncAssetsRequest>();
    // Keys kept from the first account would describe data that the emptied cache no longer holds.
    EXPECT_EQ(request.basicassetkey(), "");
    EXPECT_EQ(request.taskassetskey(), "");
    EXPECT_EQ(request.userid(), 8u);
}

TEST_F(LoginTest, LinksOfASignedInSessionAndForgettingIt)
{
    // The token ends in characters that have a meaning in a URL. Each is percent-encoded, the
    // percent sign too: "%2" becomes "%252", so it cannot be read as the start of an escape.
    login("tok-0123456789abcdef/+=&%2", 7);
    const QString token = "tok-0123456789abcdef%2F%2B%3D%26%252";
    const QString web = "http://www.ostrick.example.com";
    // The links pass the same token under different names: token, sessionToken and session_token.
    // They are written out in full because a changed name or order has to fail here.
    EXPECT_EQ(session()->activityAuthUrl(),
              web + "/member/passport/auth?redirect=/member/activity&uid=7&token=" + token);
    EXPECT_EQ(session()->userPayUrl(), web + "/member/passport/toPage?uid=7&sessionToken=" + token + "&page=userPay");
    EXPECT_EQ(session()->sourceDownloadUrl("T-9"),
              web + "/member/task/downloadsource?token=" + token + "&uid=7&task_id=T-9");
    // The query follows the # here and so belongs to the fragment, which a browser does not send
    // with its request.
    EXPECT_EQ(session()->roamToolUrl(),
              "http://roam.ostrick.example.com/roamostrick.html#/login?uid=7&session_token=" + token);

    // Links can still be built afterwards; they carry the user id -1 and an empty token.
    session()->forgetIdentity();
    EXPECT_EQ(session()->userId(), -1);
    EXPECT_EQ(session()->userNoticeUrl(), web + "/member/passport/toPage?uid=-1&sessionToken=&page=userNotice");
}

TEST_F(LoginTest, SecretsNeverReachALog)
{
    // The same marker word sits in the token, the password and both storage keys, so one search
    // finds any of them in plain text.
    const std::string token = "tok-SECRET-0123456789";
    const QString password = "pw-SECRET-密码";
    fake->Push("Login", down());
    // A refused login and then an accepted one, so that the log lines of both outcomes are
    // searched.
    fake->Push("Login", loginReply(false, "wrong"));
    QString error;
    EXPECT_FALSE(session()->login("someone", password, &error));
    fake->Push("Login", loginReply(true, "", token, 7));
    ASSERT_TRUE(session()->login("someone", password, &error));

    QAESEncryption aes(QAESEncryption::AES_128, QAESEncryption::ECB, QAESEncryption::PKCS7);
    pb::FindTaskUploadConfigResponse upload;
    upload.mutable_basic()->set_ok(true);
    // The storage keys are encrypted under the first 16 bytes of the session token, so they can be
    // read only with the token granted just before.
    upload.mutable_ossconfig()->set_ak(
        aes.encode("AK-SECRET", QByteArray::fromStdString(token).left(16)).toBase64().toStdString());
    upload.mutable_ossconfig()->set_sk(
        aes.encode("SK-SECRET", QByteArray::fromStdString(token).left(16)).toBase64().toStdString());
    fake->Push("FindTaskUploadConfig", upload);
    EXPECT_TRUE(session()->findTaskUploadConfig({}).ok);
    // Set answers repeated calls with the same failure, where Push queues a single reply. Two
    // attempts are enough to produce the failure lines.
    fake->Set("SyncAssets", down());
    quint32 wait = 0;
    pb::Assets assets;
    OstrickTiming timing = OstrickTiming::Get();
    timing.syncAttempts = 2;
    OstrickTiming::Set(timing);
    EXPECT_FALSE(session()->syncAssets(&wait, &assets, &error));
    // The links are built before the log is read, so anything logged on the way is searched too.
    const QStringList links = {session()->userPayUrl(), session()->vrToolUrl(), session()->activityAuthUrl()};

    std::vector<std::string> secrets = {token, password.toStdString(), "SECRET", "QpXs4BiY8cSz3Gkw"};
    const auto login = fake->Calls("Login").back().As<pb::LoginRequest>();
    // Encrypted fields count as secrets as well: ECB turns the same input into the same text each
    // time, so a logged field could be recognised or sent again.
    secrets.push_back(login.loginid());
    secrets.push_back(login.password());
    secrets.push_back(upload.ossconfig().ak());
    for (const QString& link : links)
        secrets.push_back(link.toStdString());
    const auto lines = logs->Lines();
    // An empty log would pass the search below without testing anything.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        for (const std::string& secret : secrets)
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

} // namespace
} // namespace OstrickTest
