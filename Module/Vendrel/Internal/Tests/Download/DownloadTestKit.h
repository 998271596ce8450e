#pragma once
// Shared helpers of the download tests: a signed-in session against the fake
// service, a private application folder, result archives made with 7-Zip and
// stored in the moto bucket, and a recorder of the folders the desktop opens.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <mutex>
#include <string>

#include "HttpServer.h"
#include "MotoFixture.h"
#include "SessionTestKit.h"
#include "pb.pb.h"

namespace VendrelTest {

// The token of the test session; its first 16 bytes seal the access keys.
inline const std::string kDownloadToken = "0123456789abcdefTAIL";

// Records the "file" URLs handed to the desktop instead of opening them.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls();
    ~OpenedUrls() override;
    QList<QUrl> Urls() const;

public slots:
    void Open(const QUrl& url);

private:
    mutable std::mutex mutex;
    QList<QUrl> urls;
};

// Routes HEAD and GET of `path` on `http` to a reply that announces
// `length` bytes and then sends nothing: a transfer that stays in flight.
void StallObject(TestKit::HttpServer& http, const QString& path, qint64 length = 1 << 20);

// A zip archive (made by /usr/bin/7zz) holding `files` (relative path to
// content); empty on failure.
QByteArray MakeZip(const QMap<QString, QByteArray>& files);

class DownloadTest : public SessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores `data` under `key` in the test's bucket.
    void PutObject(const std::string& key, const QByteArray& data);
    // The bucket's access as the service hands it out: keys sealed, path
    // style addressing.
    pb::OSSEntry SealedEntry() const;
    // An entry whose endpoint is `endpoint` (no keys of moto's).
    static pb::OSSEntry EntryAt(const QString& endpoint);

    QTemporaryDir root;
    TestKit::MotoState moto;
    std::string bucket;
};

} // namespace VendrelTest
