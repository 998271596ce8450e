#include "Utils/FileSystem.h"
#include "Utils/FlushBehind.h"

#include "Support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <json/value.h>

#include <unistd.h>

namespace {

void WriteText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(UtilsFileSystem, JoinUsesSingleSeparators)
{
    struct Case {
        QStringList parts;
        QString joined;
    };
    const Case cases[] = {
        {{"a", "b"}, "a/b"},
        {{"a/", "/b"}, "a/b"},
        {{"/root/", "/x/", "y.json"}, "/root/x/y.json"},
        {{"/", "b"}, "/b"},
        {{"", "a", "", "b"}, "a/b"},
        {{"C:/data\\", "pkg.zip"}, "C:/data/pkg.zip"},
        {{"a//", "//b//"}, "a/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystem::Join(c.parts), c.joined) << c.parts.join("|").toStdString();
    EXPECT_EQ(FileSystem::Join(std::vector<std::string>{"save", "pkg.zip"}), "save/pkg.zip");
    // Braced lists as callers write them: literals only, a QString first, a
    // std::string first.
    const QString folder = "/tmp/task";
    const std::string saveDir = "save";
    EXPECT_EQ(FileSystem::Join({"a", "b"}), QString("a/b"));
    EXPECT_EQ(FileSystem::Join({folder, "taskInfo.json"}), QString("/tmp/task/taskInfo.json"));
    EXPECT_EQ(FileSystem::Join({saveDir, "pkg.zip"}), std::string("save/pkg.zip"));
}

TEST(UtilsFileSystem, ReadFileReadsFilesAndResourcesAndExplainsFailures)
{
    auto resource = FileSystem::ReadFile(":/CoreTestData/resource.txt");
    ASSERT_TRUE(resource) << resource.error().toStdString();
    EXPECT_EQ(*resource, QByteArray("资源内容 resource\n"));

    auto missing = FileSystem::ReadFile("/nonexistent/x.qss");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains("/nonexistent/x.qss"));
}

TEST(UtilsFileSystem, JsonRoundTripsAsVariantsAndJsonCpp)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/task.json"); // folder made on write
    QVariantMap map{{"名称", "场景"}, {"n", 3}, {"list", QVariantList{1, "x"}}};
    ASSERT_TRUE(FileSystem::WriteJsonFile(path, map));
    auto back = FileSystem::ReadJsonFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toMap().value("名称").toString(), "场景");
    EXPECT_EQ(back->toMap().value("list").toList().size(), 2);

    auto json = FileSystem::ReadJsonFileWithJsonCPP(path);
    ASSERT_TRUE(json) << json.error().toStdString();
    EXPECT_EQ((*json)["名称"].asString(), "场景");
    (*json)["Local"] = "D:/a/scene.max.7z";
    ASSERT_TRUE(FileSystem::WriteJsonFileWithJsonCPP(path, *json));
    EXPECT_TRUE(ReadText(path).contains("场景")); // UTF-8, not escaped
    EXPECT_EQ((*FileSystem::ReadJsonFileWithJsonCPP(path))["Local"].asString(), "D:/a/scene.max.7z");

    WriteText(dir.filePath("bad.json"), "{\"a\": ");
    EXPECT_FALSE(FileSystem::ReadJsonFile(dir.filePath("bad.json")));
    EXPECT_FALSE(FileSystem::ReadJsonFileWithJsonCPP(dir.filePath("bad.json")));
    EXPECT_FALSE(FileSystem::ReadJsonFile(dir.filePath("none.json")));
    EXPECT_FALSE(FileSystem::WriteJsonFile("/proc/forbidden/x.json", map));
}

TEST(UtilsFileSystem, TraverseVisitsFilesOnlyStopsAtFirstErrorAndStaysInside)
{
    QTemporaryDir dir, outside;
    WriteText(dir.filePath("a.txt"), "1");
    WriteText(dir.filePath("sub/b.txt"), "22");
    WriteText(dir.filePath("sub/deeper/c.txt"), "333");
    WriteText(outside.filePath("secret.txt"), "s");
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("linkToOutside")));
    ASSERT_TRUE(QFile::link(outside.filePath("secret.txt"), dir.filePath("fileLinkOut")));
    ASSERT_TRUE(QFile::link(dir.filePath("a.txt"), dir.filePath("fileLinkIn")));

    QStringList seen;
    auto result = FileSystem::TraverseDir(dir.path(), [&](const QFileInfo& info) -> std::expected<void, QString> {
        EXPECT_FALSE(info.isDir());
        seen << QDir(dir.path()).relativeFilePath(info.absoluteFilePath());
        return {};
    });
    ASSERT_TRUE(result);
    seen.sort();
    EXPECT_EQ(seen, QStringList({"a.txt", "fileLinkIn", "sub/b.txt", "sub/deeper/c.txt"}));

    int visits = 0;
    result = FileSystem::TraverseDir(dir.path(), [&](const QFileInfo&) -> std::expected<void, QString> {
        ++visits;
        return std::unexpected(QString("停"));
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "停");
    EXPECT_EQ(visits, 1);
    EXPECT_FALSE(FileSystem::TraverseDir(dir.filePath("missing"), [](const QFileInfo&) {
        return std::expected<void, QString>{};
    }));
}

TEST(UtilsFileSystem, CopyCreatesFoldersAndReplacesFiles)
{
    QTemporaryDir dir;
    WriteText(dir.filePath("src/a.txt"), "new");
    WriteText(dir.filePath("src/sub/b.txt"), "b");
    WriteText(dir.filePath("dst/a.txt"), "old content that is longer");

    ASSERT_TRUE(FileSystem::CopyFile(dir.filePath("src/a.txt"), dir.filePath("one/two/a.txt")));
    EXPECT_EQ(ReadText(dir.filePath("one/two/a.txt")), "new");
    ASSERT_TRUE(FileSystem::CopyDir(dir.filePath("src"), dir.filePath("dst")));
    EXPECT_EQ(ReadText(dir.filePath("dst/a.txt")), "new");
    EXPECT_EQ(ReadText(dir.filePath("dst/sub/b.txt")), "b");

    EXPECT_FALSE(FileSystem::CopyFile(dir.filePath("src/none"), dir.filePath("x")));
    EXPECT_FALSE(FileSystem::CopyDir(dir.filePath("src"), dir.filePath("src/inside")));
}

TEST(UtilsFileSystem, RemoveDirNeverFollowsLinksOut)
{
    QTemporaryDir dir, outside;
    WriteText(outside.filePath("keep.txt"), "keep");
    WriteText(dir.filePath("victim/sub/x.txt"), "x");
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("victim/sub/out")));
    ASSERT_TRUE(QFile::link(outside.filePath("keep.txt"), dir.filePath("victim/file")));

    ASSERT_TRUE(FileSystem::RemoveDir(dir.filePath("victim")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("victim")));
    EXPECT_EQ(ReadText(outside.filePath("keep.txt")), "keep");
    EXPECT_TRUE(FileSystem::RemoveDir(dir.filePath("victim"))); // already gone

    // A link given as the folder: only the link goes.
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("linkdir")));
    ASSERT_TRUE(FileSystem::RemoveDir(dir.filePath("linkdir")));
    EXPECT_EQ(ReadText(outside.filePath("keep.txt")), "keep");
}

// A file written step after step is synced behind its writer, and one that
// stays under a step is never synced before its end.
TEST(UtilsFileSystemFlushBehind, SyncsEachStepOfAGrowingFile)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("big.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray chunk(4096, 'x');

    FileSystem::FlushBehind small(file.handle(), 64 * 1024);
    file.write(chunk);
    small.Written(file.pos());
    ASSERT_TRUE(small.Stop());
    EXPECT_EQ(small.Flushed(), 0);

    FileSystem::FlushBehind behind(file.handle(), 8 * 1024);
    for (int i = 0; i < 8; ++i) {
        file.write(chunk);
        behind.Written(file.pos());
    }
    EXPECT_TRUE(TestKit::WaitFor([&] { return behind.Flushed() >= file.pos() - 8 * 1024; }, std::chrono::seconds(30)))
        << behind.Flushed() << " of " << file.pos();
    EXPECT_TRUE(behind.Stop());
}

// The system tells a failed sync once: the failure must reach the writer,
// or the sync of its commit could report the file safe.
TEST(UtilsFileSystemFlushBehind, AFailedSyncIsReportedWhenStopped)
{
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0); // a pipe cannot be synced
    FileSystem::FlushBehind behind(pipe[1], 1);
    behind.Written(2);
    const auto stopped = behind.Stop();
    ::close(pipe[0]);
    ::close(pipe[1]);
    ASSERT_FALSE(stopped);
    EXPECT_FALSE(stopped.error().isEmpty());
}
