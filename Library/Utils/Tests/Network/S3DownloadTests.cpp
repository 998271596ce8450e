#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "HttpServer.h"
#include "Utils/S3.h"

using TestKit::HttpReply;
using TestKit::HttpServer;

namespace {

class S3DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(dir.isValid());
        S3::Timing timing;
        timing.attempts = 3;
        timing.retryPause = std::chrono::milliseconds(1);
        timing.reportInterval = std::chrono::milliseconds(0);
        S3::Timing::Set(timing);
        auth = S3::Auth::New("AK", "SK", "http://127.0.0.1:" + std::to_string(server.Port()), "r1", false);
    }
    void TearDown() override { S3::Timing::Set({}); }

    std::expected<void, std::string> Fetch(const QString& name, qint64 size)
    {
        return S3::Download(Sync::Context::New(), auth,
                            S3::DownloadObject::New("b", "obj", dir.filePath(name).toStdString(), size), nullptr);
    }

    HttpServer server;
    QTemporaryDir dir;
    S3::Auth::Type auth;
};

HttpReply Reply(HttpReply::Mode mode, const QByteArray& body, qint64 declared = -1)
{
    HttpReply reply = HttpReply::Text(200, body);
    reply.mode = mode;
    reply.declaredLength = declared;
    return reply;
}

} // namespace

// A body that ends early, or whose end cannot be told from a close, or that
// differs from the listed size, is tried again and then fails: the name keeps
// what it held before (or stays absent), and no half file is left beside it.
TEST_F(S3DownloadTest, IncompleteBodyIsNeverCommitted)
{
    using Mode = HttpReply::Mode;
    const QByteArray content(100000, 'z');
    struct Case {
        const char* name;
        HttpReply reply;
        qint64 size; // what the caller passes from the listing
        bool existing;
    };
    const Case cases[] = {
        {"closed after the status line", Reply(Mode::ShortBody, {}, content.size()), -1, true},
        {"closed midway", Reply(Mode::ShortBody, content.left(30000), content.size()), -1, false},
        {"no length, cut body", Reply(Mode::NoLength, content.left(30000)), -1, true},
        {"no length, no body", Reply(Mode::NoLength, {}), -1, false},
        {"shorter than listed", Reply(Mode::Normal, content.left(30000)), content.size(), true},
        {"longer than listed", Reply(Mode::Normal, content), 30000, false},
        {"no length, shorter than listed", Reply(Mode::NoLength, content.left(30000)), content.size(), false},
    };
    int sent = 0;
    int kept = 0; // files made before a download
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Route("GET", "/b/obj", c.reply);
        const QString name = QString("f%1").arg(sent);
        const QByteArray before = "what was there before";
        if (c.existing) {
            QFile old(dir.filePath(name));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            ASSERT_EQ(old.write(before), before.size());
            ++kept;
        }
        const auto done = Fetch(name, c.size);
        EXPECT_FALSE(done);
        sent += S3::Timing::Get().attempts;
        EXPECT_EQ(server.RequestCount("/b/obj"), sent);
        if (c.existing) {
            QFile old(dir.filePath(name));
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), before);
        } else {
            EXPECT_FALSE(QFile::exists(dir.filePath(name)));
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), kept);
    }
}

// Bodies whose end is known arrive whole, and an object is asked for as
// stored, never in a content encoding of the store's choice.
TEST_F(S3DownloadTest, WholeBodiesAreKeptAsSent)
{
    using Mode = HttpReply::Mode;
    const QByteArray content(70000, 'w');
    struct Case {
        const char* name;
        HttpReply reply;
        qint64 size;
    };
    const Case cases[] = {
        {"length, size unknown", Reply(Mode::Normal, content), -1},
        {"length and size", Reply(Mode::Normal, content), content.size()},
        {"chunked, size unknown", Reply(Mode::Chunked, content), -1},
        {"no length, size listed", Reply(Mode::NoLength, content), content.size()},
        {"empty object", Reply(Mode::Normal, {}), 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Route("GET", "/b/obj", c.reply);
        const QString name = QString("w%1").arg(index++);
        const auto done = Fetch(name, c.size);
        ASSERT_TRUE(done) << done.error();
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.reply.body);
        EXPECT_FALSE(server.Requests().last().headers.contains("accept-encoding"));
    }
    EXPECT_EQ(server.RequestCount("/b/obj"), index);
}

// Where the ETag is the MD5 of the stored bytes (an object stored in one
// piece, not encrypted with a managed or customer key), a body that differs
// from it is tried again and then fails with nothing saved; where it is no
// such digest, the body is kept as it came. A big body is hashed in blocks
// behind its receiver: one changed byte in it fails all the same, and the
// last, partial block counts.
TEST_F(S3DownloadTest, BodyIsCheckedAgainstTheStoredMd5WhereThereIsOne)
{
    const QByteArray content(50000, 'm');
    const QByteArray md5 = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
    const QByteArray other = QCryptographicHash::hash("other bytes", QCryptographicHash::Md5).toHex();
    QByteArray big(9 * 1024 * 1024 + 12345, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 4096);
    const QByteArray bigMd5 = QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex();
    QByteArray changedEarly = big;
    changedEarly[100] = char(changedEarly[100] ^ 1);
    QByteArray changedLast = big;
    changedLast[big.size() - 1] = char(changedLast[big.size() - 1] ^ 1);
    struct Case {
        const char* name;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool kept;
        const QByteArray* served = nullptr; // the content above when null
    };
    const Case cases[] = {
        {"big, matching md5", {{"ETag", '"' + bigMd5 + '"'}}, true, &big},
        {"big, first block changed", {{"ETag", '"' + bigMd5 + '"'}}, false, &changedEarly},
        {"big, last byte changed", {{"ETag", '"' + bigMd5 + '"'}}, false, &changedLast},
        {"matching md5", {{"ETag", '"' + md5 + '"'}}, true},
        {"matching md5, upper case", {{"ETag", '"' + md5.toUpper() + '"'}}, true},
        {"matching md5, server-side AES256",
         {{"ETag", '"' + md5 + '"'}, {"x-amz-server-side-encryption", "AES256"}},
         true},
        {"other md5", {{"ETag", '"' + other + '"'}}, false},
        {"other md5, unquoted", {{"ETag", other}}, false},
        {"other md5, server-side AES256",
         {{"ETag", '"' + other + '"'}, {"x-amz-server-side-encryption", "AES256"}},
         false},
        {"stored in parts", {{"ETag", '"' + other + "-3\""}}, true},
        {"managed-key encryption", {{"ETag", '"' + other + '"'}, {"x-amz-server-side-encryption", "aws:kms"}}, true},
        {"customer-key encryption",
         {{"ETag", '"' + other + '"'}, {"x-amz-server-side-encryption-customer-algorithm", "AES256"}},
         true},
        {"weak tag", {{"ETag", "W/\"" + other + '"'}}, true},
        {"no tag", {}, true},
    };
    int index = 0;
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray& served = c.served ? *c.served : content;
        HttpReply reply = HttpReply::Text(200, served);
        reply.headers = c.headers;
        server.Route("GET", "/b/obj", reply);
        const QString name = QString("m%1").arg(index++);
        const auto done = Fetch(name, served.size());
        sent += c.kept ? 1 : S3::Timing::Get().attempts;
        EXPECT_EQ(server.RequestCount("/b/obj"), sent);
        if (c.kept) {
            ASSERT_TRUE(done) << done.error();
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll() == served);
        } else {
            ASSERT_FALSE(done);
            EXPECT_NE(done.error().find("MD5"), std::string::npos) << done.error();
            EXPECT_FALSE(QFile::exists(dir.filePath(name)));
        }
    }
}
