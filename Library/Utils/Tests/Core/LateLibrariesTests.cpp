// libcurl and libarchive, with the libraries they need, come with their first
// call: linked, they would be loaded before every host's main. This binary
// links neither, so what is mapped shows what Utils loaded.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "HttpServer.h"
#include "Utils/Http.h"
#include "Utils/S3.h"
#include "Utils/Zip.h"

namespace {

bool Mapped(const QByteArray& library)
{
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/" + library);
}

TEST(LateLibraries, LibcurlComesWithTheFirstTransfer)
{
    S3::Init();
    ASSERT_FALSE(Mapped("libcurl.so"));
    TestKit::HttpServer server;
    ASSERT_TRUE(server.Start());
    server.Route("GET", "/ping", [](const TestKit::HttpRequest&) { return TestKit::HttpReply::Text(200, "pong"); });
    const auto body = Http::ReadUrl(server.Url("/ping"), {}, 30);
    ASSERT_TRUE(body) << body.error().toStdString();
    EXPECT_EQ(*body, "pong");
    EXPECT_TRUE(Mapped("libcurl.so"));
}

TEST(LateLibraries, LibarchiveComesWithTheFirstArchive)
{
    // Unpack names libarchive for the launcher; only a link with --as-needed
    // (every build but the sanitized one) leaves it out of Utils.
#if DOCK_LINKED_AS_NEEDED
    ASSERT_FALSE(Mapped("libarchive.so"));
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("scene.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("frame 1\n");
    file.close();
    const std::string archive = dir.filePath("scene.7z").toStdString();
    const auto packed = Zip::Compress(Sync::Context::New(), file.fileName().toStdString(), archive, {});
    ASSERT_TRUE(packed) << packed.error();
    EXPECT_TRUE(Mapped("libarchive.so"));
    const auto unpacked = Zip::Uncompress(Sync::Context::New(), archive, dir.filePath("out").toStdString(), {});
    ASSERT_TRUE(unpacked) << unpacked.error();
    QFile out(dir.filePath("out/scene.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "frame 1\n");
}

} // namespace
