#pragma once

// What a test needs to reach the moto S3 server started by the "moto" CTest
// fixture (Testing/Moto/moto_fixture.py), read from $MOTO_STATE_FILE, or
// the Swift one of the "swift" fixture: the helpers below serve both.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>

namespace TestKit {

struct MotoState {
    QString endpoint; // "http://127.0.0.1:<port>"
    QString accessKey;
    QString secretKey;
    QString region;
    qint64 pid = 0;
};

// Every S3 store of the test kit writes the same state file.
using StoreState = MotoState;

// The state file named by `variable`, else <build>/<store>/state.json.
std::expected<StoreState, QString> ReadStoreState(const char* variable, const QString& store);

std::expected<MotoState, QString> ReadMotoState();
// Swift with its S3 layer, started by the "swift" CTest fixture
// (Testing/Swift/swift_fixture.py), from $SWIFT_STATE_FILE.
std::expected<StoreState, QString> ReadSwiftState();

// A bucket name that no other test process uses: lower case, valid for S3.
QString UniqueBucketName(const QString& hint = QString());

// Creates the bucket with the fixture's key (signed by libcurl's own signer,
// so the fixture does not depend on the code under test).
std::expected<void, QString> CreateBucket(const MotoState& state, const QString& bucket);

// Stores `content` under `key` (signed by libcurl's own signer as well),
// with extra request headers ("Name: value") such as a stored Content-Encoding.
std::expected<void, QString> PutObject(const MotoState& state, const QString& bucket, const QString& key,
                                       const QByteArray& content, const QList<QByteArray>& headers = {});

// The object stored under `key` (read with the fixture's key as well).
std::expected<QByteArray, QString> GetObject(const MotoState& state, const QString& bucket, const QString& key);

// The key of each multipart upload still open in the bucket (one entry per
// upload), read with the fixture's key as well.
std::expected<QStringList, QString> ListOpenUploads(const MotoState& state, const QString& bucket);

// UniqueBucketName + CreateBucket.
std::expected<QString, QString> NewBucket(const MotoState& state, const QString& hint = QString());

} // namespace TestKit
