/*
 * Sets up what a download test needs around it and takes it down again. A process-wide environment
 * moves HOME into a temporary folder, then the fixture's SetUp points the application folder below
 * its own root, clears the cache, reads the moto state, makes a bucket and signs in. PutObject and
 * SealedEntry rely on the state and bucket that SetUp stored, so they belong after it. MakeZip
 * supplies the bytes that PutObject uploads, while StallObject and EntryAt serve transfers that
 * must not finish.
 */
#include "DownloadTestKit.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <Platform/Paths.h>
#include <Utils/S3.h>

#include "Common/AppFolder.h"

namespace VendrelTest {

namespace {

// The result folders default to the home folder: each test process gets a
// home of its own.
class PrivateHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", home.path().toUtf8());
    }

private:
    QTemporaryDir home;
};

// Registered during static initialisation, so HOME is changed before the first test; googletest
// owns the environment and deletes it.
const auto* const kPrivateHome = ::testing::AddGlobalTestEnvironment(new PrivateHome);

} // namespace

OpenedUrls::OpenedUrls()
{
    // Qt calls the slot by this name, so renaming Open means changing the string too.
    QDesktopServices::setUrlHandler("file", this, "Open");
}

OpenedUrls::~OpenedUrls()
{
    // Handlers are per process and scheme: with two recorders alive, the first destroyed would
    // remove the other's handler.
    QDesktopServices::unsetUrlHandler("file");
}

QList<QUrl> OpenedUrls::Urls() const
{
    std::lock_guard lock(mutex);
    return urls;
}

void OpenedUrls::Open(const QUrl& url)
{
    std::lock_guard lock(mutex);
    urls.append(url);
}

void StallObject(TestKit::HttpServer& http, const QString& path, qint64 length)
{
    TestKit::HttpReply stall;
    stall.mode = TestKit::HttpReply::Mode::Stall;
    stall.declaredLength = length;
    http.Route("HEAD", path, stall);
    http.Route("GET", path, stall);
}

QByteArray MakeZip(const QMap<QString, QByteArray>& files)
{
    QTemporaryDir dir;
    const QString content = dir.path() + "/content";
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = content + "/" + it.key();
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(it.value());
    }
    const QString archive = dir.path() + "/archive.zip";
    QProcess zip;
    // Archiving "." from inside the content folder gives entries relative names such as sub/a.txt,
    // and keeps the archive, which lies outside, from packing itself.
    zip.setWorkingDirectory(content);
    zip.start("/usr/bin/7zz", {"a", "-tzip", "-bd", "-y", archive, "."});
    if (!zip.waitForFinished(30000) || zip.exitCode() != 0)
        return {};
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void DownloadTest::SetUp()
{
    SessionTest::SetUp();
    ASSERT_TRUE(root.isValid());
    SetAppFolder(root.path() + "/app");
    // Each test starts with an empty per-user cache (downloads land there).
    QDir(Platform::Paths::CacheDir()).removeRecursively();
    auto state = TestKit::ReadMotoState();
    ASSERT_TRUE(state.has_value()) << state.error().toStdString();
    moto = *state;
    auto made = TestKit::NewBucket(moto, "download");
    ASSERT_TRUE(made.has_value()) << made.error().toStdString();
    bucket = made->toStdString();
    ASSERT_TRUE(Login(kDownloadToken).basic().ok());
}

void DownloadTest::TearDown()
{
    SessionTest::TearDown();
    SetAppFolder(QString());
    QDir(Platform::Paths::CacheDir()).removeRecursively();
}

void DownloadTest::PutObject(const std::string& key, const QByteArray& data)
{
    // A key such as results/one.zip contains slashes; its hash gives a flat file name directly
    // under root.
    const QString path = root.path() + "/put-" + QString::number(qHash(QString::fromStdString(key)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    // Closing flushes the data before the upload opens the file by its path.
    file.close();
    const auto auth = S3::Auth::New(moto.accessKey.toStdString(), moto.secretKey.toStdString(),
                                    moto.endpoint.toStdString(), moto.region.toStdString(), false);
    const auto stored =
        S3::Upload(Sync::Context::New(), auth, S3::UploadObject::New(path.toStdString(), bucket, key), nullptr);
    ASSERT_TRUE(stored.has_value()) << stored.error();
}

pb::OSSEntry DownloadTest::SealedEntry() const
{
    // Takes "0123456789abcdef" from the token that SetUp signed in with; both must come from the
    // same constant.
    return VendrelTest::SealedEntry(moto.accessKey.toStdString(), moto.secretKey.toStdString(),
                                    kDownloadToken.substr(0, 16), moto.endpoint.toStdString(),
                                    moto.region.toStdString(), false);
}

pb::OSSEntry DownloadTest::EntryAt(const QString& endpoint)
{
    pb::OSSEntry entry;
    entry.set_endpoint(endpoint.toStdString());
    entry.set_region("us-east-1");
    // Path style puts the bucket first in the path: bucket "stalled" and key "one.zip" request
    // /stalled/one.zip.
    entry.set_use_virtual_addressing(false);
    return entry;
}

} // namespace VendrelTest
