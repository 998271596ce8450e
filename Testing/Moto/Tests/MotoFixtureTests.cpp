/*
 * Checks the running moto server and the helpers that reach it. SignedGet sends a raw request with
 * whatever keys the test picks and returns status and body, so a refusal can be examined instead
 * of ending as an error text. Tests that need a bucket make their own through NewBucket, which
 * keeps them independent of each other.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <curl/curl.h>

#include "MotoFixture.h"

namespace {

// The status stays 0 when the transfer itself fails, which matches none of the statuses the tests
// expect.
struct Answer {
    long status = 0;
    QByteArray body;
};

// A request signed by libcurl's own signer with the given key pair.
Answer SignedGet(const TestKit::MotoState& state, const QString& pathAndQuery, const QString& accessKey,
                 const QString& secretKey)
{
    Answer answer;
    CURL* curl = curl_easy_init();
    // Nothing is sorted or encoded here: the caller decides exactly which query is passed to
    // libcurl.
    const QByteArray url = (state.endpoint + pathAndQuery).toUtf8();
    const QByteArray sigv4 = ("aws:amz:" + state.region + ":s3").toUtf8();
    // libcurl splits this at the first colon, so the access key must not contain one.
    const QByteArray user = (accessKey + ":" + secretKey).toUtf8();
    curl_slist* headers = curl_slist_append(nullptr, "x-amz-content-sha256: UNSIGNED-PAYLOAD");
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, sigv4.constData());
    curl_easy_setopt(curl, CURLOPT_USERPWD, user.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<QByteArray*>(out)->append(data, int(size * count));
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
}

} // namespace

TEST(MotoFixture, StateFileIsComplete)
{
    const auto state = TestKit::ReadMotoState();
    ASSERT_TRUE(state) << state.error().toStdString();
    EXPECT_TRUE(state->endpoint.startsWith("http://127.0.0.1:"));
    // ReadMotoState lets a missing pid or region pass, so both are checked here.
    EXPECT_GT(state->pid, 0);
    EXPECT_FALSE(state->region.isEmpty());
}

// Needs no server, since names are made without asking the store.
TEST(MotoFixture, UniqueBucketNamesAreValidAndDistinct)
{
    const QString a = TestKit::UniqueBucketName();
    const QString b = TestKit::UniqueBucketName();
    EXPECT_NE(a, b);
    // Far over the limit, so the base must be shortened while the name stays valid.
    const QString longName = TestKit::UniqueBucketName(QString(200, 'X'));
    EXPECT_LE(longName.size(), 63);
    // The pattern allows 3 to 63 characters: one at each end and 1 to 61 between, with no dash at
    // either end.
    for (const QString& name : {a, b, longName})
        EXPECT_TRUE(QRegularExpression("^[a-z0-9][a-z0-9-]{1,61}[a-z0-9]$").match(name).hasMatch())
            << name.toStdString();
}

// Authentication is on: only the fixture's key with a right signature gets in.
TEST(MotoFixture, RefusesWrongKeyAndBadSignature)
{
    const auto state = TestKit::ReadMotoState();
    ASSERT_TRUE(state) << state.error().toStdString();
    const auto bucket = TestKit::NewBucket(*state);
    ASSERT_TRUE(bucket) << bucket.error().toStdString();

    struct Case {
        const char* name;
        QString pathAndQuery;
        QString accessKey;
        QString secretKey;
        long status;
        // Text the body must contain: the listing's root element, or the error code that tells one
        // 403 from another.
        const char* code;
    };
    const QString path = "/" + *bucket;
    // The first row is the control: it shows that the bucket and the signer work, so the refusals
    // after it cannot be blamed on them.
    const Case cases[] = {
        {"right key", path + "?list-type=2&prefix=a", state->accessKey, state->secretKey, 200, "ListBucketResult"},
        {"unknown access key", path, "AKIANOTAKEY000000000", state->secretKey, 403, "InvalidAccessKeyId"},
        {"wrong secret", path, state->accessKey, state->secretKey + "x", 403, "SignatureDoesNotMatch"},
        // The signature covers the query as sent; the server sorts it, so an
        // unsorted query signed as-is must be refused.
        {"non-canonical query", path + "?prefix=a&list-type=2", state->accessKey, state->secretKey, 403,
         "SignatureDoesNotMatch"},
    };
    for (const Case& c : cases) {
        const Answer answer = SignedGet(*state, c.pathAndQuery, c.accessKey, c.secretKey);
        // EXPECT rather than ASSERT, so one failing row does not hide the rest; the row's name
        // tells which it was.
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_TRUE(answer.body.contains(c.code)) << c.name << ": " << answer.body.toStdString();
    }
}

TEST(MotoFixture, PutObjectStoresUnderItsKey)
{
    const auto state = TestKit::ReadMotoState();
    ASSERT_TRUE(state) << state.error().toStdString();
    const auto bucket = TestKit::NewBucket(*state);
    ASSERT_TRUE(bucket) << bucket.error().toStdString();
    // The second key has non-ASCII letters and a space, so it arrives intact only if the path is
    // encoded properly with its slash kept.
    for (const QString& key : {QString("a/b.txt"), QString("场景/带 空格.max")})
        ASSERT_TRUE(TestKit::PutObject(*state, *bucket, key, "content of " + key.toUtf8()));
    // Listing shows the key as the server holds it. Reading the object back would encode the key
    // the same way as storing it, and so could miss a wrongly stored name.
    const Answer listed = SignedGet(*state, "/" + *bucket + "?list-type=2", state->accessKey, state->secretKey);
    EXPECT_EQ(listed.status, 200);
    EXPECT_TRUE(listed.body.contains("<Key>a/b.txt</Key>")) << listed.body.toStdString();
    EXPECT_TRUE(listed.body.contains(QString("<Key>场景/带 空格.max</Key>").toUtf8())) << listed.body.toStdString();
}
