// libcurl and libarchive, with the libraries they need, come with their first
// call: linked, they would be loaded before every host's main. This binary
// links neither, so what is mapped shows what Utils loaded.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "HttpServer.h"
#include "Support/Files.h"
#include "Utils/Http.h"
#include "Utils/S3.h"
#include "Utils/Zip.h"

namespace {

std::string Text(const std::string& text)
{
    return text;
}
std::string Text(const QString& text)
{
    return text.toStdString();
}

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
    const QString scene = dir.filePath("scene.txt");
    TestKit::WriteFile(scene, "frame 1\n");
    const std::string archive = dir.filePath("scene.7z").toStdString();
    const auto packed = Zip::Compress(Sync::Context::New(), scene.toStdString(), archive, {});
    ASSERT_TRUE(packed) << packed.error();
    EXPECT_TRUE(Mapped("libarchive.so"));
    const auto unpacked = Zip::Uncompress(Sync::Context::New(), archive, dir.filePath("out").toStdString(), {});
    ASSERT_TRUE(unpacked) << unpacked.error();
    EXPECT_EQ(TestKit::ReadFile(dir.filePath("out/scene.txt")), "frame 1\n");
}

// A library that is missing at its first use fails that call, and every
// later one, with the reason; the process goes on. The library loads once per
// process: a process of its own for each.
TEST(LateLibraries, AMissingLibraryFailsItsCallsWithTheReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string scene = dir.filePath("scene.txt").toStdString();
    TestKit::WriteFile(QString::fromStdString(scene), "frame 1\n");
    const std::string archive = dir.filePath("scene.7z").toStdString();
    const std::string folder = dir.filePath("out").toStdString();
    using Call = std::function<std::string()>;
    const auto failure = [](const auto& result) { return result ? std::string("succeeded") : Text(result.error()); };
    const struct {
        const char* variable;
        std::vector<Call> calls;
    } cases[] = {
        {"DOCK_LIBARCHIVE",
         {[&] { return failure(Zip::Compress(Sync::Context::New(), scene, archive, {})); },
          [&] { return failure(Zip::Uncompress(Sync::Context::New(), archive, folder, {})); },
          [&] { return failure(Zip::Compress(nullptr, scene, archive, {})); }}},
        {"DOCK_LIBCURL",
         {[&] { return failure(Http::ReadUrl("http://127.0.0.1:9/ping", {}, 30)); },
          [&] { return failure(Http::ReadUrl("http://127.0.0.1:9/ping", {}, 30)); }}},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                qputenv(c.variable, "libdock-missing.so.0");
                QStringList wrong;
                for (const Call& call : c.calls) {
                    const QString error = QString::fromStdString(call());
                    std::fprintf(stderr, "%s\n", qPrintable(error));
                    if (!error.contains("无法加载 libdock-missing.so.0"))
                        wrong << error;
                }
                std::fprintf(stderr, "%s\n", qPrintable(wrong.isEmpty() ? "all failed" : "wrong: " + wrong.join("; ")));
                std::_Exit(wrong.isEmpty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "all failed")
            << c.variable;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("scene.7z")));
}

} // namespace
