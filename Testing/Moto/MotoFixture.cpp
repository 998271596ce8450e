#include "MotoFixture.h"

#include <QAtomicInt>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace TestKit {

std::expected<MotoState, QString> ReadMotoState()
{
    QString path = qEnvironmentVariable("MOTO_STATE_FILE");
    if (path.isEmpty() && qEnvironmentVariableIsSet("DOCK_TEST_BINARY_DIR"))
        path = qEnvironmentVariable("DOCK_TEST_BINARY_DIR") + "/moto/state.json";
    if (path.isEmpty())
        return std::unexpected(QString("MOTO_STATE_FILE is not set: register the test with FIXTURES moto"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(QString("moto is not running (no state file %1): register the test with FIXTURES moto").arg(path));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    MotoState state;
    state.endpoint = object.value("endpoint").toString();
    state.accessKey = object.value("access_key").toString();
    state.secretKey = object.value("secret_key").toString();
    state.region = object.value("region").toString();
    state.pid = object.value("pid").toVariant().toLongLong();
    if (state.endpoint.isEmpty() || state.accessKey.isEmpty() || state.secretKey.isEmpty())
        return std::unexpected(QString("moto state file %1 is incomplete").arg(path));
    return state;
}

QString UniqueBucketName(const QString& hint)
{
    static QAtomicInt counter;
    QString base = hint;
    if (base.isEmpty()) {
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            base = QString("%1-%2").arg(info->test_suite_name(), info->name());
    }
    base = base.toLower().replace(QRegularExpression("[^a-z0-9]+"), "-");
    const QString tail = QString("-%1-%2-%3").arg(::getpid()).arg(counter.fetchAndAddOrdered(1))
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
    base = base.left(63 - tail.size() - 1);
    while (base.endsWith('-'))
        base.chop(1);
    return "t" + base + tail;
}

std::expected<void, QString> CreateBucket(const MotoState& state, const QString& bucket)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return std::unexpected(QString("curl_easy_init failed"));
    const QByteArray url = (state.endpoint + "/" + bucket).toUtf8();
    const QByteArray sigv4 = ("aws:amz:" + state.region + ":s3").toUtf8();
    const QByteArray user = (state.accessKey + ":" + state.secretKey).toUtf8();
    curl_slist* headers = curl_slist_append(nullptr, "x-amz-content-sha256: UNSIGNED-PAYLOAD");
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
    curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, sigv4.constData());
    curl_easy_setopt(curl, CURLOPT_USERPWD, user.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    QByteArray body;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
        static_cast<QByteArray*>(out)->append(data, int(size * count));
        return size * count;
    });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK)
        return std::unexpected(QString("creating bucket %1 failed: %2").arg(bucket, curl_easy_strerror(code)));
    if (status != 200)
        return std::unexpected(QString("creating bucket %1 failed: HTTP %2 %3").arg(bucket).arg(status).arg(QString::fromUtf8(body)));
    return {};
}

std::expected<QString, QString> NewBucket(const MotoState& state, const QString& hint)
{
    const QString name = UniqueBucketName(hint);
    if (auto created = CreateBucket(state, name); !created)
        return std::unexpected(created.error());
    return name;
}

} // namespace TestKit
