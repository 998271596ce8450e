/*
 * Sets up the bucket and auth that each test works with, and stores, lists and writes its test
 * data. SetUp reads the server state first, because the bucket and the auth are both made from it;
 * if a step fails there, gtest skips the test body. A failure in Put or Keys is recorded and the
 * test goes on.
 */
#include "S3ViewTestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace S3ViewTest {

void S3ViewTest::SetUp()
{
    auto state = TestKit::ReadMotoState();
    ASSERT_TRUE(state) << state.error().toStdString();
    moto = *state;
    auto made = TestKit::NewBucket(moto, "views");
    ASSERT_TRUE(made) << made.error().toStdString();
    bucket = *made;
    auth = S3::Auth::New(moto.accessKey.toStdString(), moto.secretKey.toStdString(), moto.endpoint.toStdString(),
                         moto.region.toStdString(), false);
    S3::Init();
    ASSERT_TRUE(dir.isValid());
}

void S3ViewTest::Put(const QString& key, const QByteArray& content)
{
    auto stored = TestKit::PutObject(moto, bucket, key, content);
    ASSERT_TRUE(stored) << stored.error().toStdString();
}

// A failed listing gives an empty set besides the recorded failure.
QSet<QString> S3ViewTest::Keys(const QString& prefix) const
{
    QSet<QString> keys;
    auto listed = S3::ListObjects(auth, bucket.toStdString(), prefix.toStdString());
    EXPECT_TRUE(listed) << listed.error();
    if (listed) {
        for (const auto& object : *listed)
            keys.insert(QString::fromStdString(object.key));
    }
    return keys;
}

QString S3ViewTest::WriteFile(const QString& relative, const QByteArray& content) const
{
    const QString path = dir.filePath(relative);
    TestKit::WriteFile(path, content);
    return path;
}

} // namespace S3ViewTest
