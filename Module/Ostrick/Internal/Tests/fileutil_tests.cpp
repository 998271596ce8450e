// The module's file and system helpers on real files in a temporary folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Common/fileutil.h"
#include "Common/sysutil.h"
#include "Support/Files.h"
#include "Support/Wait.h"

#include <Utils/Settings.h>

namespace {

TEST(fileutil, JoinPathCases)
{
    // Backslashes become slashes, and a seam gets a slash only where neither side has one. A lone
    // part still gains a trailing slash, an empty middle part adds nothing, and doubled slashes
    // within a part or at its end are kept. A middle part that is only a slash leaves two.
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{}, ""},
        {{"C:\\data\\", "scene.max"}, "C:/data/scene.max"},
        {{"a", "/b/", "c"}, "a/b/c"},
        {{"a"}, "a/"},
        {{"a", "b", ""}, "a/b/"},
        {{"a", "/", "c"}, "a//c"},
        {{""}, "/"},
        {{"a", "", "c"}, "a/c"},
        {{"a//", "b//c"}, "a//b//c"},
    };
    for (const auto& [parts, joined] : cases)
        EXPECT_EQ(fileutil::joinPath(parts), joined) << parts.join('|').toStdString();
}

TEST(fileutil, RemoveRefusesShortAndMissingAndKeepsWhatALinkPointsTo)
{
    QTemporaryDir dir;
    EXPECT_FALSE(fileutil::remove(""));
    EXPECT_FALSE(fileutil::remove("C:/"));
    // The root does exist, so the refusal has to come before any deletion starts.
    EXPECT_FALSE(fileutil::remove("/"));
    EXPECT_FALSE(fileutil::remove(dir.filePath("missing")));

    TestKit::WriteFile(dir.filePath("target/keep.txt"), "keep");
    ASSERT_TRUE(QFile::link(dir.filePath("target"), dir.filePath("link")));
    EXPECT_TRUE(fileutil::remove(dir.filePath("link")));
    // isSymLink looks at the link itself, where exists would follow it to the target; the target
    // is checked separately on the next line.
    EXPECT_FALSE(QFileInfo(dir.filePath("link")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("target/keep.txt")));

    // A folder holding a link: the link goes, its target stays.
    TestKit::WriteFile(dir.filePath("holder/own.txt"), "own");
    ASSERT_TRUE(QFile::link(dir.filePath("target"), dir.filePath("holder/inner")));
    EXPECT_TRUE(fileutil::remove(dir.filePath("holder")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("holder")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("target/keep.txt")));

    TestKit::WriteFile(dir.filePath("file.txt"), "x");
    EXPECT_TRUE(fileutil::remove(dir.filePath("file.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("file.txt")));
}

TEST(fileutil, CopyFileReplacesAFolderAndReportsAMissingSource)
{
    QTemporaryDir dir;
    TestKit::WriteFile(dir.filePath("source.txt"), "content");
    TestKit::WriteFile(dir.filePath("target/inside.txt"), "old");
    QString error;
    // The destination is a folder with a file in it. Opening the same path as a file afterwards
    // shows that the folder gave way.
    ASSERT_TRUE(fileutil::copyFile(dir.filePath("source.txt"), dir.filePath("target"), &error));
    QFile copied(dir.filePath("target"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "content");

    // Neither "new" nor "deep" exists yet, so copyFile has to make the parent folders.
    ASSERT_TRUE(fileutil::copyFile(dir.filePath("source.txt"), dir.filePath("new/deep/copy.txt"), &error));
    EXPECT_FALSE(fileutil::copyFile(dir.filePath("absent.txt"), dir.filePath("other.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(fileutil, SizeAndMd5)
{
    QTemporaryDir dir;
    TestKit::WriteFile(dir.filePath("empty"), "");
    TestKit::WriteFile(dir.filePath("abc.tar.gz"), "abc");
    // A marker for the out value: success must overwrite it, failure must leave it alone.
    QString md5 = "untouched";
    EXPECT_TRUE(fileutil::fileMd5(&md5, dir.filePath("empty")));
    // The digest of zero bytes. An empty file is a success, unlike the unreadable one further
    // down.
    EXPECT_EQ(md5, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_TRUE(fileutil::fileMd5(&md5, dir.filePath("abc.tar.gz")));
    EXPECT_EQ(md5, "900150983cd24fb0d6963f7d28e17f72");
    md5 = "untouched";
    EXPECT_FALSE(fileutil::fileMd5(&md5, dir.filePath("missing")));
    EXPECT_EQ(md5, "untouched");
    // Opens, then fails its first read (EIO at offset 0): no digest of nothing.
    ASSERT_TRUE(QFile("/proc/self/mem").open(QIODevice::ReadOnly));
    EXPECT_FALSE(fileutil::fileMd5(&md5, "/proc/self/mem"));
    EXPECT_EQ(md5, "untouched");

    // No file has a negative size, so an unchanged -7 proves that the failed call wrote nothing.
    qint64 size = -7;
    EXPECT_FALSE(fileutil::fileSize(&size, dir.filePath("missing")));
    EXPECT_EQ(size, -7);
    EXPECT_TRUE(fileutil::fileSize(&size, dir.filePath("abc.tar.gz")));
    EXPECT_EQ(size, 3);
    EXPECT_EQ(fileutil::fileName(dir.filePath("abc.tar.gz")), "abc.tar.gz");
    // Only the last suffix goes; QFileInfo::baseName would cut at the first dot and give "abc".
    EXPECT_EQ(fileutil::baseName(dir.filePath("abc.tar.gz")), "abc.tar");
}

TEST(fileutil, WalkDirStopsPerFolderAndLeavesLinkCycles)
{
    QTemporaryDir dir;
    TestKit::WriteFile(dir.filePath("a.txt"), "");
    TestKit::WriteFile(dir.filePath("b/1.txt"), "");
    TestKit::WriteFile(dir.filePath("b/2.txt"), "");
    TestKit::WriteFile(dir.filePath("c.txt"), "");
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("b/loop")));
    QStringList seen;
    fileutil::walkDir(dir.path(), [&](const QFileInfo& info) {
        seen << QDir(dir.path()).relativeFilePath(info.filePath());
        // The first file of the sub-folder ends that folder's listing only.
        return info.fileName() != "1.txt";
    });
    // b/2.txt is absent because the callback's false ended the listing of b, while c.txt shows
    // that the root's listing went on. The expected order is by name, with the sub-folder's files
    // in the sub-folder's place.
    EXPECT_EQ(seen, QStringList({"a.txt", "b/1.txt", "c.txt"}));
}

TEST(fileutil, WalkDirHandsOverOnlyLinkedFilesThatResolveInsideTheRoot)
{
    QTemporaryDir outside;
    TestKit::WriteFile(outside.filePath("key.pem"), "secret");
    QTemporaryDir dir;
    TestKit::WriteFile(dir.filePath("b/real.txt"), "real");
    ASSERT_TRUE(QFile::link(outside.filePath("key.pem"), dir.filePath("a-key.pem")));
    ASSERT_TRUE(QFile::link(dir.filePath("b/real.txt"), dir.filePath("c-inside.txt")));
    // The target is relative to b, so the first hop lands on a-key.pem inside the root, but the
    // chain ends at the file outside. A check of one hop only would let it through.
    ASSERT_TRUE(QFile::link("../a-key.pem", dir.filePath("b/chained.pem")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("d-dangling")));
    QStringList seen;
    fileutil::walkDir(dir.path(), [&](const QFileInfo& info) {
        seen << QDir(dir.path()).relativeFilePath(info.filePath());
        return true;
    });
    // The inside link is reported under its own name, not its target's. The two links that end
    // outside and the dangling one, which resolves to nothing, are left out.
    EXPECT_EQ(seen, QStringList({"b/real.txt", "c-inside.txt"}));
}

TEST(sysutil, ReadAndWriteFiles)
{
    QTemporaryDir dir;
    QString error;
    QString content;
    // The parents "deep" and "deep/er" do not exist beforehand, so writeFile has to make them.
    ASSERT_TRUE(sysutil::writeFile(dir.filePath("deep/er/file.txt"), "中文\xff", &error));
    ASSERT_TRUE(sysutil::readFile(dir.filePath("deep/er/file.txt"), &error, &content));
    // The byte 0xff is never valid in UTF-8: it comes back as U+FFFD, and the text before it
    // survives.
    EXPECT_EQ(content, QString::fromUtf8("中文") + QChar(0xfffd));

    // "deep" is a folder by now, so it cannot be opened as a file for writing.
    EXPECT_FALSE(sysutil::writeFile(dir.filePath("deep"), "x", &error));
    EXPECT_TRUE(error.startsWith("文件打开失败: ")) << error.toStdString();
    // Cleared so that the next check sees the read's own message and not the one left by the
    // write.
    error.clear();
    EXPECT_FALSE(sysutil::readFile(dir.filePath("missing"), &error, &content));
    EXPECT_TRUE(error.startsWith("文件打开失败: ")) << error.toStdString();
}

TEST(sysutil, SmallValues)
{
    const QString id = sysutil::uuid();
    // A UUID's 32 hex digits, without the four hyphens and the braces of Qt's usual form.
    EXPECT_EQ(id.size(), 32);
    EXPECT_FALSE(id.contains('-') || id.contains('{') || id.contains('}'));
    EXPECT_EQ(id, id.toLower());
    EXPECT_EQ(sysutil::toFixed(1.5f, 2), "1.50");
    // The spare room is halved and added to the origin: x is 10 + 80 / 2 = 50, y is 10 + 31 / 2 =
    // 25 with the half dropped.
    EXPECT_EQ(sysutil::centeredRect(QRect(10, 10, 100, 51), 20, 20), QRect(50, 25, 20, 20));
    // A rectangle larger than its frame sticks out on both sides; -11 / 2 rounds toward zero to
    // -5.
    EXPECT_EQ(sysutil::centeredRect(QRect(0, 0, 10, 10), 21, 21), QRect(-5, -5, 21, 21));
}

TEST(sysutil, DefaultAppsSettingsRunOnlyTheConfiguredCommand)
{
    QTemporaryDir dir;
    // Nothing configured: nothing runs, nothing waits.
    sysutil::openDefaultAppsSettings();
    const QString mark = dir.filePath("opened");
    // The quotes keep the path one argument even if the temporary folder's name holds a space.
    ASSERT_TRUE(Settings::Instance()->Set("Ostrick", "DefaultAppsCommand", "/usr/bin/touch \"" + mark + "\""));
    sysutil::openDefaultAppsSettings();
    // Polled, because the command may still be running when the call returns.
    EXPECT_TRUE(TestKit::WaitFor([&] { return QFileInfo::exists(mark); }));
    EXPECT_EQ(sysutil::runProcess("/bin/echo", {"hello"}), "hello\n");
    // A program that cannot be started yields empty output.
    EXPECT_EQ(sysutil::runProcess(dir.filePath("absent"), {}), "");
}

} // namespace
