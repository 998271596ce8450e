#include "S3/S3Request.h"

#include "S3/Md5Behind.h"

#include <QFileDevice>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

#include <ctime>
#include <thread>

namespace S3Detail {
namespace {

struct Target {
    QByteArray url;
    QByteArray host; // Host header: host[:port]
    QByteArray canonicalUri;
    QByteArray canonicalQuery;
};

bool DnsCompatible(const std::string& bucket)
{
    static const QRegularExpression pattern("^[a-z0-9][a-z0-9-]{1,61}[a-z0-9]$");
    return pattern.match(QString::fromStdString(bucket)).hasMatch();
}

Target Locate(const S3::Auth& auth, const Request& request)
{
    const QUrl endpoint(QString::fromStdString(auth.Endpoint()));
    const QString host = endpoint.host();
    const bool ipHost = !QHostAddress(host).isNull();
    const bool virtualHost =
        auth.UseVirtualAddressing() && !request.bucket.empty() && !ipHost && DnsCompatible(request.bucket);
    QByteArray path = "/";
    QByteArray authority = host.toUtf8();
    if (virtualHost) {
        authority = QByteArray::fromStdString(request.bucket) + "." + authority;
        path += QByteArray::fromStdString(request.key);
    } else if (!request.bucket.empty()) {
        path += QByteArray::fromStdString(request.bucket);
        if (!request.key.empty())
            path += "/" + QByteArray::fromStdString(request.key);
    }
    if (endpoint.port() > 0)
        authority += ":" + QByteArray::number(endpoint.port());
    Target target;
    target.host = authority;
    target.canonicalUri = UriEncode(path, true);
    target.canonicalQuery = CanonicalQuery(request.query);
    target.url = endpoint.scheme().toUtf8() + "://" + authority + target.canonicalUri;
    if (!target.canonicalQuery.isEmpty())
        target.url += "?" + target.canonicalQuery;
    return target;
}

bool Transient(const Net::Result& result)
{
    if (result.cancelled)
        return false;
    switch (result.code) {
    case CURLE_OK:
        return result.status == 500 || result.status == 502 || result.status == 503 || result.status == 504;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
        return true;
    default:
        return false;
    }
}

// The signing time as the signature wants it: UTC, "yyyyMMddTHHmmssZ".
// Formatted with the C library: the uploads sign on parallel workers, and
// Qt's date formatting builds its calendar on first use without a lock, so a
// first use from two threads at once can crash.
QByteArray AmzDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[sizeof "20260101T000000Z"];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// The MD5 of the object's bytes when the reply's ETag is one: a whole object
// (not a range) stored in one piece, without a key-managed or customer-keyed
// encryption, whose ETag then is no digest of the bytes. A part count
// ("-N") marks an object stored in parts. Empty when nothing can be checked.
QByteArray StoredMd5(long status, const QMap<QByteArray, QByteArray>& headers)
{
    if (status != 200 || headers.contains("x-amz-server-side-encryption-customer-algorithm"))
        return {};
    const QByteArray encryption = headers.value("x-amz-server-side-encryption").trimmed();
    if (!encryption.isEmpty() && encryption.compare("AES256", Qt::CaseInsensitive) != 0)
        return {};
    QByteArray etag = headers.value("etag").trimmed();
    if (etag.startsWith("W/"))
        return {};
    if (etag.size() >= 2 && etag.startsWith('"') && etag.endsWith('"'))
        etag = etag.mid(1, etag.size() - 2);
    static const QRegularExpression hex("^[0-9a-fA-F]{32}$");
    if (!hex.match(QString::fromLatin1(etag)).hasMatch())
        return {};
    return etag.toLower();
}

} // namespace

QByteArray XmlText(const QByteArray& xml, const QByteArray& name)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String(name))
            return reader.readElementText().toUtf8();
    }
    return {};
}

Net::Result Send(CURL* easy, const S3::Auth& auth, const Request& request)
{
    const S3::Timing timing = S3::Timing::Get();
    const Target target = Locate(auth, request);

    // Signed over the very bytes sent, on every attempt.
    const QByteArray payloadHash = Sha256Hex(request.body);

    Net::Result result;
    for (int attempt = 1;; ++attempt) {
        const QByteArray amzDate = AmzDate();
        SigningInput signing;
        signing.method = request.method;
        signing.canonicalUri = target.canonicalUri;
        signing.canonicalQuery = target.canonicalQuery;
        signing.headers = request.headers;
        signing.headers.append({"host", target.host});
        signing.headers.append({"x-amz-date", amzDate});
        signing.headers.append({"x-amz-content-sha256", payloadHash});
        signing.payloadHash = payloadHash;
        signing.accessKey = QByteArray::fromStdString(auth.AccessKey());
        signing.secretKey = QByteArray::fromStdString(auth.SecretKey());
        signing.region = QByteArray::fromStdString(auth.Region());
        signing.amzDate = amzDate;

        Net::Transfer transfer;
        transfer.method = request.method;
        transfer.url = target.url;
        for (const auto& [name, value] : signing.headers)
            transfer.headers.append(name + ": " + value);
        transfer.headers.append("Authorization: " + Authorization(signing));
        transfer.body = request.body;
        transfer.sink = request.sink;
        transfer.decodeContent = !request.objectBody;
        transfer.wholeBody = request.objectBody;
        transfer.expectedLength = request.objectSize;
        transfer.connectTimeoutSeconds = long(timing.connectTimeout.count());
        if (request.metadataCall)
            transfer.timeoutSeconds =
                long((request.timeout.count() > 0 ? request.timeout : timing.requestTimeout).count());
        else
            transfer.stallSeconds = long(timing.stallTimeout.count());
        transfer.context = request.context;
        // Bytes of a failed attempt are taken back before the next one.
        qint64 moved = 0;
        transfer.onBytes = [&](qint64 bytes) {
            moved += bytes;
            if (request.onBytes)
                request.onBytes(bytes);
        };
        transfer.onLength = attempt == 1 ? request.onLength : nullptr;
        // An object's bytes are checked against the digest the store keeps
        // of them, where it keeps one: a byte changed on the way fails. The
        // headers tell before the body whether there is one; an object
        // stored in parts is not hashed for nothing.
        Md5Behind digest;
        bool hashing = false;
        if (request.objectBody && request.sink) {
            transfer.onHeaders = [&hashing](long status, const QMap<QByteArray, QByteArray>& headers) {
                hashing = !StoredMd5(status, headers).isEmpty();
            };
            transfer.onBody = [&digest, &hashing](const char* data, qint64 size) {
                if (hashing)
                    digest.Add(data, size);
            };
        }

        result = Net::Perform(easy, transfer);
        if (result.Ok() && request.objectBody && request.sink) {
            // Checked against the final headers: had the first ones offered
            // no digest, nothing was hashed and a body fails the check.
            const QByteArray stored = StoredMd5(result.status, result.headers);
            if (!stored.isEmpty() && digest.Hex() != stored) {
                result.code = CURLE_RECV_ERROR;
                result.transportError = "下载内容与存储服务记录的 MD5 不符";
            }
        }
        const bool refused = result.Ok() && request.accept && !request.accept(result);
        if ((!refused && (result.Ok() || !Transient(result))) || attempt >= timing.attempts)
            return result;
        if (request.onRetry)
            request.onRetry(result);
        if (moved != 0 && request.onBytes)
            request.onBytes(-moved);
        if (request.sink && (!request.sink->seek(0) || !request.sink->resize(0)))
            return result;
        if (request.context && request.context->SleepUnlessCancelled(timing.retryPause)) {
            result.cancelled = true;
            return result;
        }
        if (!request.context)
            std::this_thread::sleep_for(timing.retryPause);
    }
}

std::string Describe(const S3::Auth& auth, const Net::Result& result, const QString& what)
{
    QString reason;
    if (result.cancelled) {
        reason = "已取消";
    } else if (result.code != CURLE_OK) {
        reason = Net::DescribeFailure(result);
    } else {
        const QString code = QString::fromUtf8(XmlText(result.body, "Code"));
        const QString message = QString::fromUtf8(XmlText(result.body, "Message"));
        reason = QString("HTTP %1").arg(result.status);
        if (!code.isEmpty())
            reason += " " + code;
        else if (result.status == 404)
            reason += " 对象不存在";
        else if (result.status == 403)
            reason += " 拒绝访问";
        if (!message.isEmpty())
            reason += ": " + message;
    }
    QString text = what + ": " + reason;
    // Keys and signatures never leave in an error text.
    for (const std::string& secret : {auth.SecretKey(), auth.AccessKey()}) {
        if (!secret.empty())
            text.replace(QString::fromStdString(secret), "***");
    }
    static const QRegularExpression signature("[0-9a-fA-F]{64}");
    text.replace(signature, "***");
    return text.toStdString();
}

} // namespace S3Detail
