/*
 * Reads an S3 store's address and keys from a JSON state file and talks to the store through
 * libcurl. SignedRequest does the HTTP work: creating buckets and storing objects reach it through
 * SignedPut, while reading and listing call it directly. Failures come back as text in
 * std::expected, so the calling test decides how to report them. Only the counter behind the
 * bucket names lasts between calls.
 */
#include "MotoFixture.h"

#include <QAtomicInt>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <QXmlStreamReader>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace TestKit {

std::expected<StoreState, QString> ReadStoreState(const char* variable, const QString& store)
{
    QString path = qEnvironmentVariable(variable);
    // The named variable wins. Otherwise a build folder of /b and the store "moto" give
    // /b/moto/state.json.
    if (path.isEmpty() && qEnvironmentVariableIsSet("DOCK_TEST_BINARY_DIR"))
        path = qEnvironmentVariable("DOCK_TEST_BINARY_DIR") + "/" + store + "/state.json";
    if (path.isEmpty())
        return std::unexpected(QString("%1 is not set: register the test with FIXTURES %2").arg(variable, store));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(
            QString("%1 is not running (no state file %2): register the test with FIXTURES %1").arg(store, path));
    // Text that is not a JSON object gives an empty object here, so it is reported as incomplete
    // below rather than as a parse error.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    StoreState state;
    state.endpoint = object.value("endpoint").toString();
    state.accessKey = object.value("access_key").toString();
    state.secretKey = object.value("secret_key").toString();
    state.region = object.value("region").toString();
    // QVariant takes the pid as a number or as a numeric string. A missing pid becomes 0 and, like
    // a missing region, is not refused here.
    state.pid = object.value("pid").toVariant().toLongLong();
    if (state.endpoint.isEmpty() || state.accessKey.isEmpty() || state.secretKey.isEmpty())
        return std::unexpected(QString("%1 state file %2 is incomplete").arg(store, path));
    return state;
}

std::expected<MotoState, QString> ReadMotoState()
{
    return ReadStoreState("MOTO_STATE_FILE", "moto");
}

std::expected<StoreState, QString> ReadSwiftState()
{
    return ReadStoreState("SWIFT_STATE_FILE", "swift");
}

// The process id, the counter and a random part keep names apart between processes and within one.
// The hint "My_Test" in process 1234 gives, on the first call, "tmy-test-1234-0-" and six hex
// digits.
QString UniqueBucketName(const QString& hint)
{
    static QAtomicInt counter;
    QString base = hint;
    if (base.isEmpty()) {
        // Outside a running test there is no test info, so the base stays empty and the name is
        // "t" and the tail.
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            base = QString("%1-%2").arg(info->test_suite_name(), info->name());
    }
    base = base.toLower().replace(QRegularExpression("[^a-z0-9]+"), "-");
    const QString tail = QString("-%1-%2-%3")
                             .arg(::getpid())
                             .arg(counter.fetchAndAddOrdered(1))
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
    // Only the base is cut, never the tail that makes the name unique. A tail of 14 characters
    // leaves 63 - 14 - 1 = 48 for the base, the 1 being the leading "t". Dashes at the cut are
    // dropped because the tail brings its own.
    base = base.left(63 - tail.size() - 1);
    while (base.endsWith('-'))
        base.chop(1);
    // The "t" makes the name start with a letter even when the base starts with a dash, as the
    // hint "_x" would make it.
    return "t" + base + tail;
}

namespace {

// One PUT (with `content`) or GET (`get`) signed by libcurl's own signer with
// the fixture's key; the path is already percent-encoded. The reply's body, or
// an error that names `what`.
std::expected<QByteArray, QString> SignedRequest(const MotoState& state, const QByteArray& path,
                                                 const QByteArray& content, const QString& what, bool get = false,
                                                 const QList<QByteArray>& extraHeaders = {})
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return std::unexpected(QString("curl_easy_init failed"));
    const QByteArray url = state.endpoint.toUtf8() + path;
    const QByteArray sigv4 = ("aws:amz:" + state.region + ":s3").toUtf8();
    const QByteArray accessKey = state.accessKey.toUtf8();
    const QByteArray secretKey = state.secretKey.toUtf8();
    // This marker stands in for the payload's hash, so the signature does not cover the body and
    // nothing has to be hashed before sending.
    curl_slist* headers = curl_slist_append(nullptr, "x-amz-content-sha256: UNSIGNED-PAYLOAD");
    for (const QByteArray& header : extraHeaders)
        headers = curl_slist_append(headers, header.constData());
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // An upload (PUT) whose body is read from `content`.
    struct Source {
        const QByteArray* data;
        qsizetype offset = 0;
    } source{&content};
    // Upload mode makes libcurl send a PUT. With it off the request is a GET, and the read
    // callback is not used.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, get ? 0L : 1L);
    // A declared size lets the body go out with a Content-Length; creating a bucket declares 0.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(content.size()));
    curl_easy_setopt(
        curl, CURLOPT_READFUNCTION, +[](char* out, size_t size, size_t count, void* in) {
            auto* from = static_cast<Source*>(in);
            // Gives no more than libcurl's buffer holds or than is left. For 100000 bytes and a
            // 65536-byte buffer the calls return 65536 and 34464; a further call would return 0,
            // which means end of data.
            const size_t n = std::min(size * count, size_t(from->data->size() - from->offset));
            memcpy(out, from->data->constData() + from->offset, n);
            from->offset += qsizetype(n);
            return n;
        });
    curl_easy_setopt(curl, CURLOPT_READDATA, &source);
    curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, sigv4.constData());
    // Apart, not as "key:secret": a key may hold a colon (Swift's "account:user").
    curl_easy_setopt(curl, CURLOPT_USERNAME, accessKey.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, secretKey.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    QByteArray body;
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            // The reply may come in several pieces, so each is appended. Returning less than was
            // offered would make libcurl abort the transfer.
            static_cast<QByteArray*>(out)->append(data, int(size * count));
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // The status belongs to the handle, so it is read before the cleanup; it stays 0 when no
    // response came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // libcurl uses the header list without copying it, so it is freed only after the transfer.
    // Both returns for errors come later, so they leak nothing.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK)
        return std::unexpected(QString("%1 failed: %2").arg(what, curl_easy_strerror(code)));
    // libcurl reports success for an HTTP error too, so the status is checked apart. Anything but
    // 200 fails, even a 204, and the message carries the store's own reply.
    if (status != 200)
        return std::unexpected(QString("%1 failed: HTTP %2 %3").arg(what).arg(status).arg(QString::fromUtf8(body)));
    return body;
}

std::expected<void, QString> SignedPut(const MotoState& state, const QByteArray& path, const QByteArray& content,
                                       const QString& what, const QList<QByteArray>& headers = {})
{
    if (auto done = SignedRequest(state, path, content, what, false, headers); !done)
        return std::unexpected(done.error());
    return {};
}

// Slashes in the key stay as separators and other special characters are percent-encoded: bucket
// "b" and key "a/b c.txt" give "/b/a/b%20c.txt". The bucket is not encoded, so it must already be
// fit for a URL.
QByteArray ObjectPath(const QString& bucket, const QString& key)
{
    return "/" + bucket.toUtf8() + "/" + QUrl::toPercentEncoding(key, "/");
}

} // namespace

// A PUT with no body on the bucket's own path, without a key, creates the bucket.
std::expected<void, QString> CreateBucket(const MotoState& state, const QString& bucket)
{
    return SignedPut(state, "/" + bucket.toUtf8(), {}, "creating bucket " + bucket);
}

std::expected<void, QString> PutObject(const MotoState& state, const QString& bucket, const QString& key,
                                       const QByteArray& content, const QList<QByteArray>& headers)
{
    return SignedPut(state, ObjectPath(bucket, key), content, "storing " + bucket + "/" + key, headers);
}

std::expected<QByteArray, QString> GetObject(const MotoState& state, const QString& bucket, const QString& key)
{
    return SignedRequest(state, ObjectPath(bucket, key), {}, "reading " + bucket + "/" + key, true);
}

std::expected<QStringList, QString> ListOpenUploads(const MotoState& state, const QString& bucket)
{
    // "uploads=": the canonical query libcurl's signer takes as it is.
    const auto body =
        SignedRequest(state, "/" + bucket.toUtf8() + "?uploads=", {}, "listing uploads of " + bucket, true);
    if (!body)
        return std::unexpected(body.error());
    QStringList keys;
    QXmlStreamReader reader(*body);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Upload")) {
            // Reads to the end tag of this Upload, so only keys inside one are taken. atEnd() is
            // also true after a parse error, so a cut-off reply ends both loops and is reported by
            // hasError() below.
            while (!(reader.readNext() == QXmlStreamReader::EndElement && reader.name() == QLatin1String("Upload")) &&
                   !reader.atEnd()) {
                if (reader.isStartElement() && reader.name() == QLatin1String("Key"))
                    keys.append(reader.readElementText());
            }
        }
    }
    if (reader.hasError())
        return std::unexpected(
            QString("listing uploads of %1: unreadable reply: %2").arg(bucket, reader.errorString()));
    return keys;
}

// The name is handed out only once the bucket exists, so a caller can store into it at once.
std::expected<QString, QString> NewBucket(const MotoState& state, const QString& hint)
{
    const QString name = UniqueBucketName(hint);
    if (auto created = CreateBucket(state, name); !created)
        return std::unexpected(created.error());
    return name;
}

} // namespace TestKit
