// SessionRe without the network: failure text, base URLs, field ciphers,
// readers before login and the web links.
#include <gtest/gtest.h>

#include <thread>

#include <QNetworkInterface>

#include <Utils/QAESEncryption.h>

#include "Session/sessionRe.h"
#include "Common/session_settings.h"
#include "session_test_kit.h"

namespace {

// Gives each test its own cipher with the settings the session uses: AES-128, ECB and PKCS7
// padding.
QAESEncryption aes()
{
    return QAESEncryption(QAESEncryption::AES_128, QAESEncryption::ECB, QAESEncryption::PKCS7);
}

TEST(sessionReFormatNetworkError, JoinsNameHelpCodeAndDetail)
{
    // The name opens the text and the detail closes it, with a fixed help list between them. The
    // comparison is exact, so a lost blank line fails it.
    EXPECT_EQ(sessionRe::formatNetworkError("取消任务", "Deadline Exceeded"),
              QString("取消任务") + "失败\n" +
                  "1、请检查网络连接是否正常，可点【基本设置 - 重置网络】；\n"
                  "2、平台为加密传输，请查看电脑时间是否与北京时间一致，若不一致，请改为北京时间；\n"
                  "3、可以关闭翻墙软件后在尝试相关操作；\n"
                  "4、可直接联系客服协助处理；" +
                  "\n\n错误代码:\n" + "Deadline Exceeded");
}

TEST(sessionReHttpBaseFor, OnlyPort8080Becomes18080)
{
    // Only the port itself may change. The digits 8080 stay in a host name and at the end of an
    // IPv6 address, and 18080 is left alone although it ends in 8080; replacing the ending would
    // give 118080. The TLS flag changes the scheme only, and an empty target gives a base without
    // a host rather than an error.
    const struct {
        const char* target;
        bool tls;
        const char* base;
    } cases[] = {
        {"127.0.0.1:8080", false, "http://127.0.0.1:18080/"},
        {"10.0.0.5:9000", false, "http://10.0.0.5:9000/"},
        {"a8080.example.com:8080", false, "http://a8080.example.com:18080/"},
        {"a8080.example.com:443", false, "http://a8080.example.com:443/"},
        {"10.0.0.5:18080", false, "http://10.0.0.5:18080/"},
        {"[::1]:8080", false, "http://[::1]:18080/"},
        {"[2001:db8::8080]:9000", false, "http://[2001:db8::8080]:9000/"},
        {"bs.example.com:8080", true, "https://bs.example.com:18080/"},
        {"", false, "http:///"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sessionRe::httpBaseFor(c.target, c.tls), c.base) << c.target;
}

TEST(sessionReEncryptLoginField, Base64OfAesEcbUnderTheKey)
{
    const QByteArray key = "QpLm7TzW4nHd2Vks";
    const QByteArray plain = QString("密码Pässwörd").toUtf8();
    const QString field = sessionRe::encryptLoginField(plain, key);
    // ECB uses no initialisation vector, so the same text under the same key gives the same field.
    EXPECT_EQ(field, sessionRe::encryptLoginField(plain, key));
    QAESEncryption cipher = aes();
    // Equality alone would also hold for a wrong cipher, so the field is decrypted here. toLatin1
    // loses nothing, as Base64 is plain ASCII.
    EXPECT_EQ(cipher.removePadding(cipher.decode(QByteArray::fromBase64(field.toLatin1()), key)), plain);
}

TEST(sessionReDecryptOssKey, KeysThatCannotBeDeciphered)
{
    // Longer than a key on purpose: only the first 16 characters serve as the key, and the rest
    // must not matter.
    const QByteArray token = "0123456789abcdefREST-OF-TOKEN";
    QAESEncryption cipher = aes();
    const QByteArray good = cipher.encode("AKID-example", token.left(16)).toBase64();
    // Padding turns an empty text into a full block of 16 bytes. An empty key is therefore a valid
    // result, unlike a missing cipher text, which is an error.
    const QByteArray empty = cipher.encode("", token.left(16)).toBase64();
    // ECB has no integrity check, so the padding is what gives a wrong key away: the block
    // decrypts to bytes that do not end in valid PKCS7 padding.
    const QByteArray otherKey = cipher.encode("AKID-example", "ffffffffffffffff").toBase64();
    // The rows cover the checks in turn. The partial block has 10 bytes, no multiple of 16, and
    // the short token has 10 characters where the key needs 16.
    const struct {
        const char* name;
        QByteArray cipherText;
        QByteArray token;
        bool ok;
        QString plain;
    } cases[] = {
        {"good", good, token, true, "AKID-example"},
        {"empty plain text", empty, token, true, ""},
        {"not Base64", "@@not base64@@", token, false, ""},
        {"partial block", QByteArray("0123456789").toBase64(), token, false, ""},
        {"no cipher text", "", token, false, ""},
        {"short token", good, "0123456789", false, ""},
        {"bad padding (another key)", otherKey, token, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result holds either the plain text or an error, so the text is read only if it is
        // there, and a failure has to bring a message.
        const auto result = sessionRe::decryptOssKey(c.cipherText, c.token);
        EXPECT_EQ(result.has_value(), c.ok);
        if (result)
            EXPECT_EQ(*result, c.plain);
        else
            EXPECT_FALSE(result.error().isEmpty());
    }
}

TEST(SessionRe, OneObjectForEveryThread)
{
    SessionRe* seen[2] = {nullptr, nullptr};
    // Each thread writes its own slot, so no lock is needed, and the joins make both writes
    // visible before they are compared.
    std::thread a([&] { seen[0] = SessionRe::instance(); });
    std::thread b([&] { seen[1] = SessionRe::instance(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], SessionRe::instance());
}

TEST(SessionRe, StateBeforeLogin)
{
    SessionRe* session = SessionRe::instance();
    // The values expected here are those of a session that has neither signed in nor connected; -1
    // stands for no user.
    EXPECT_EQ(session->userId(), -1);
    EXPECT_EQ(session->clientVersion(), "6.0.2.4");
    EXPECT_FALSE(session->connection().stub);
    EXPECT_TRUE(session->connection().httpBase.isEmpty());
    EXPECT_EQ(session->basicAsset().balance(), 0.0f);
    // An id that is not known gives the text "None" rather than an empty string.
    EXPECT_EQ(session->softwareName(3), "None");
    EXPECT_TRUE(session->cachedRenderConfigs(0).isEmpty());
    EXPECT_TRUE(session->usableNodeTypes().isEmpty());
    EXPECT_FALSE(session->isTaskRendering("t1"));

    // Works out the address independently: the first valid interface that is not a loopback and
    // has a hardware address, in upper case. On a machine without one it stays empty, and the
    // session must then return an empty value too.
    QByteArray expected;
    for (const QNetworkInterface& network : QNetworkInterface::allInterfaces()) {
        if (network.isValid() && !network.flags().testFlag(QNetworkInterface::IsLoopBack) &&
            !network.hardwareAddress().isEmpty()) {
            expected = network.hardwareAddress().toUpper().toLatin1();
            break;
        }
    }
    EXPECT_EQ(session->mac(), expected);
}

TEST(SessionRe, WebLinksBeforeLogin)
{
    SessionRe* s = SessionRe::instance();
    const QString web = "http://www.ostrick.example.com";
    // Links with an identity can be built before a login; they carry the user id -1 and an empty
    // token. The public pages, such as the VIP page, carry neither.
    EXPECT_EQ(s->activityAuthUrl(), web + "/member/passport/auth?redirect=/member/activity&uid=-1&token=");
    EXPECT_EQ(s->activityUrl(), web + "/index/index/activity");
    EXPECT_EQ(s->findPasswordUrl(), web + "/member/passport/findpwd");
    EXPECT_EQ(s->vipUrl(), web + "/index/index/vip");
    EXPECT_EQ(s->userPayUrl(), web + "/member/passport/toPage?uid=-1&sessionToken=&page=userPay");
    EXPECT_EQ(s->payTicketUrl(), web + "/member/passport/toPage?uid=-1&sessionToken=&page=userPayTicket");
    EXPECT_EQ(s->renderTicketUrl(), web + "/member/passport/toPage?uid=-1&sessionToken=&page=userRenderTicket");
    EXPECT_EQ(s->userNoticeUrl(), web + "/member/passport/toPage?uid=-1&sessionToken=&page=userNotice");
    EXPECT_EQ(s->sourceDownloadUrl("T-1"), web + "/member/task/downloadsource?token=&uid=-1&task_id=T-1");
    EXPECT_EQ(s->vrToolUrl(), "http://vr.ostrick.example.com/vrostrick.html#/login?uid=-1&session_token=");
    EXPECT_EQ(s->modelToolUrl(), "http://model.ostrick.example.com/modelostrick.html#/login?uid=-1&session_token=");
    EXPECT_EQ(s->roamToolUrl(), "http://roam.ostrick.example.com/roamostrick.html#/login?uid=-1&session_token=");
}

TEST(SessionRe, EndpointFilesDefaultToHttps)
{
    OstrickTest::setSetting(sessionSettings::kEndpointFileUrl1, "");
    OstrickTest::setSetting(sessionSettings::kEndpointFileUrl2, "");
    for (const QString& url : {sessionSettings::endpointFileUrl1(), sessionSettings::endpointFileUrl2()}) {
        // Only the scheme and the end of the path are checked, so the host of a default can change
        // without touching this test.
        EXPECT_TRUE(url.startsWith("https://")) << url.toStdString();
        EXPECT_TRUE(url.endsWith("/osk/addr.json")) << url.toStdString();
    }
}

TEST(SessionRe, SiteSettingsWithAndWithoutScheme)
{
    // The site ends in a slash and the path begins with one, yet the link has a single slash
    // between them. The scheme and the port are kept.
    OstrickTest::setSetting(sessionSettings::kWebSite, "https://web.test:8443/");
    OstrickTest::setSetting(sessionSettings::kVrToolSite, "vr.test");
    EXPECT_EQ(SessionRe::instance()->vipUrl(), "https://web.test:8443/index/index/vip");
    EXPECT_EQ(SessionRe::instance()->vrToolUrl(), "http://vr.test/vrostrick.html#/login?uid=-1&session_token=");
}

} // namespace
