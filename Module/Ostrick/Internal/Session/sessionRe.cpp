// SessionRe: the object, its readers, the ciphers of its fields and the web links.
#include "Session/sessionRe.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QUrl>

#include <Utils/QAESEncryption.h>

#include "Common/session_settings.h"

namespace sessionRe {

namespace {

// AES-128 takes a 16-byte key. The block is 16 bytes too, and decryptOssKey relies on that when it
// checks for a block of pure padding.
const int kAesKeySize = 16;

// ECB takes no initialisation vector, which is why the callers pass an empty array in its place.
QAESEncryption cipher()
{
    return QAESEncryption(QAESEncryption::AES_128, QAESEncryption::ECB, QAESEncryption::PKCS7);
}

} // namespace

QString encryptLoginField(const QByteArray& plain, const QByteArray& key)
{
    // The cipher text is binary; Base64 turns it into plain ASCII, so the Latin-1 conversion loses
    // nothing.
    return QString::fromLatin1(cipher().encode(plain, key, QByteArray()).toBase64());
}

// Returns the plain text or a message saying which step failed: key length, Base64, block decoding
// or padding. An empty plain text is a valid result, not an error.
std::expected<QString, QString> decryptOssKey(const QByteArray& cipherText, const QByteArray& token)
{
    // The key is the first 16 bytes of the token: a 40-byte token is cut to 16, while a 10-byte
    // one stays at 10 and is refused by the next test.
    const QByteArray key = token.left(kAesKeySize);
    if (key.size() != kAesKeySize)
        return std::unexpected(QStringLiteral("会话令牌不足16字节，无法解密上传密钥"));
    // Without the abort option Qt skips invalid characters and decodes the rest, so damaged input
    // would only show up later or not at all.
    const auto decoded = QByteArray::fromBase64Encoding(cipherText, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::unexpected(QStringLiteral("上传密钥不是有效的Base64"));
    QAESEncryption aes = cipher();
    // The decoded data still has its padding; it is kept apart from the stripped text because the
    // check below needs both.
    const QByteArray padded = aes.decode(*decoded, key, QByteArray());
    if (padded.isEmpty())
        return std::unexpected(QStringLiteral("上传密钥不是完整的密文块"));
    const QByteArray plain = aes.removePadding(padded);
    // An empty plain text is one whole block of padding; any other empty
    // result is padding that does not check out.
    if (plain.isEmpty() && padded != QByteArray(kAesKeySize, char(kAesKeySize)))
        return std::unexpected(QStringLiteral("上传密钥填充无效"));
    return QString::fromUtf8(plain);
}

QString httpBaseFor(const QString& target, bool tls)
{
    QString hostPort = target;
    const int colon = target.lastIndexOf(':');
    // Only the port is looked at: a host that contains "8080" stays as it is.
    if (colon >= 0 && target.mid(colon + 1) == QLatin1String("8080"))
        hostPort = target.left(colon) + QStringLiteral(":18080");
    return (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + hostPort + QLatin1Char('/');
}

} // namespace sessionRe

namespace {

// Takes the first valid interface that isn't loopback and has a hardware address, in the order Qt
// lists them, in upper case. The result is empty if there is none.
QByteArray firstHardwareAddress()
{
    for (const QNetworkInterface& network : QNetworkInterface::allInterfaces()) {
        if (!network.isValid() || network.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString address = network.hardwareAddress().toUpper();
        if (!address.isEmpty())
            return address.toLatin1();
    }
    return {};
}

QString encoded(const QString& text)
{
    // Characters with a meaning in a URL are escaped, so "a+b=" becomes "a%2Bb%3D" and a token
    // can't split the query or start another parameter.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

// The first call creates the session; the language runs a static local's initialiser once, even
// when several threads arrive together.
SessionRe* SessionRe::instance()
{
    // Never destroyed: pool threads may still use it while statics go.
    static SessionRe* session = new SessionRe();
    return session;
}

SessionRe::SessionRe()
    : QObject(nullptr)
    , macText(firstHardwareAddress())
{
}

int SessionRe::userId() const
{
    // Two mutexes divide the state: this one covers the connection and the identity, cacheMutex
    // the asset tables. The readers return copies made under the lock, so callers may use them
    // without holding it.
    std::lock_guard lock(connectionMutex);
    return currentUserId;
}

QByteArray SessionRe::clientVersion() const
{
    return clientVersionText;
}

QByteArray SessionRe::mac() const
{
    return macText;
}

pb::BasicAsset SessionRe::basicAsset() const
{
    std::lock_guard lock(cacheMutex);
    return assets.basicasset();
}

QList<SessionRe::RenderSoftware> SessionRe::renderSoftwareList() const
{
    std::lock_guard lock(cacheMutex);
    return softwareList;
}

QMap<QString, int> SessionRe::softwareIdByName() const
{
    std::lock_guard lock(cacheMutex);
    return softwareIds;
}

QString SessionRe::softwareName(int softwareId) const
{
    std::lock_guard lock(cacheMutex);
    // An unknown id gives the text "None", not an empty string.
    return softwareNames.value(softwareId, QStringLiteral("None"));
}

QMap<int, int> SessionRe::pluginTypeByVersionId() const
{
    std::lock_guard lock(cacheMutex);
    return pluginTypes;
}

QList<SessionRe::UsableNodeType> SessionRe::usableNodeTypes() const
{
    std::lock_guard lock(cacheMutex);
    return nodeTypes;
}

QList<SessionRe::RenderConfig> SessionRe::cachedRenderConfigs(int softwareType) const
{
    std::lock_guard lock(cacheMutex);
    // A software type with nothing cached yields an empty list.
    return renderConfigsByType.value(softwareType);
}

// Takes stub, base address, user id and token under one lock, so they belong together. Code that
// needs both id and token should use this rather than separate reads, between which the identity
// could change.
SessionRe::Connection SessionRe::connection() const
{
    std::lock_guard lock(connectionMutex);
    return {stub, httpBase, currentUserId, sessionToken};
}

void SessionRe::forgetIdentity()
{
    std::lock_guard lock(connectionMutex);
    // Both parts of the identity go under one lock, so connection() can't return an old token with
    // the reset id. The stub and the base address stay. Links built afterwards carry uid=-1 and an
    // empty token.
    currentUserId = -1;
    sessionToken.clear();
}

// Web links. User id and token are percent-encoded; path, query and fragment
// stay as written. The links carry the token: they are never logged.

namespace {

// One pass over the markers, so a "%2" inside an encoded value stays as it is.
QString link(const QString& site, const QString& pathAndQuery, const QString& first, const QString& second)
{
    return site + pathAndQuery.arg(first, second);
}

} // namespace

QString SessionRe::activityAuthUrl() const
{
    const Connection c = connection();
    return link(sessionSettings::webSite(), "/member/passport/auth?redirect=/member/activity&uid=%1&token=%2",
                encoded(QString::number(c.userId)), encoded(QString::fromStdString(c.sessionToken)));
}

QString SessionRe::activityUrl() const
{
    return sessionSettings::webSite() + "/index/index/activity";
}

QString SessionRe::findPasswordUrl() const
{
    return sessionSettings::webSite() + "/member/passport/findpwd";
}

QString SessionRe::vipUrl() const
{
    return sessionSettings::webSite() + "/index/index/vip";
}

namespace {

// The page name is appended before the markers are filled in, so it must not contain %1 or %2
// itself.
QString toPage(const SessionRe::Connection& c, const char* page)
{
    return link(sessionSettings::webSite(),
                QStringLiteral("/member/passport/toPage?uid=%1&sessionToken=%2&page=") + page,
                encoded(QString::number(c.userId)), encoded(QString::fromStdString(c.sessionToken)));
}

// User id and token come after the "#", so they are part of the fragment, which a browser doesn't
// send to the server but leaves to the page's own script.
QString toolLink(const QString& site, const char* page, const SessionRe::Connection& c)
{
    return link(site, QString::fromLatin1(page) + "#/login?uid=%1&session_token=%2", encoded(QString::number(c.userId)),
                encoded(QString::fromStdString(c.sessionToken)));
}

} // namespace

QString SessionRe::userPayUrl() const
{
    return toPage(connection(), "userPay");
}

QString SessionRe::payTicketUrl() const
{
    return toPage(connection(), "userPayTicket");
}

QString SessionRe::renderTicketUrl() const
{
    return toPage(connection(), "userRenderTicket");
}

QString SessionRe::userNoticeUrl() const
{
    return toPage(connection(), "userNotice");
}

QString SessionRe::sourceDownloadUrl(const QString& taskId) const
{
    // One snapshot supplies both values. The markers are in a different order from the other
    // links, token first and user id second, so the arguments below are swapped to match.
    const Connection c = connection();
    // The task id is the service's own and goes in as it is.
    return sessionSettings::webSite() +
           QStringLiteral("/member/task/downloadsource?token=%1&uid=%2&task_id=%3")
               .arg(encoded(QString::fromStdString(c.sessionToken)), encoded(QString::number(c.userId)), taskId);
}

QString SessionRe::vrToolUrl() const
{
    return toolLink(sessionSettings::vrToolSite(), "/vrostrick.html", connection());
}

QString SessionRe::modelToolUrl() const
{
    return toolLink(sessionSettings::modelToolSite(), "/modelostrick.html", connection());
}

QString SessionRe::roamToolUrl() const
{
    return toolLink(sessionSettings::roamToolSite(), "/roamostrick.html", connection());
}
