/*
 * Exercises the file helpers on real temporary folders: joining paths, reading and writing JSON,
 * copying, walking, removing trees and syncing a growing file. Many tests pair the folder under
 * test with a second one outside it, plant links between them, and then check that the outside was
 * neither read nor changed. Some go further and swap names while the operation runs, from inside a
 * callback or through another user. Names that are not UTF-8 are made with direct system calls.
 */
#include "Utils/FileSystem.h"
#include "Utils/FlushBehind.h"

#include "Support/Files.h"
#include "Support/OtherUser.h"
#include "Support/SwapRace.h"
#include "Support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <json/value.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

TEST(UtilsFileSystem, JoinUsesSingleSeparators)
{
    struct Case {
        QStringList parts;
        QString joined;
    };
    // Runs of separators at a joint shrink to one, empty parts vanish and trailing separators go,
    // but a leading "/" stays: "/" and "b" give "/b", while "", "a", "", "b" give "a/b". A
    // backslash at the end of a part counts as a separator too.
    const Case cases[] = {
        {{"a", "b"}, "a/b"},       {{"a/", "/b"}, "a/b"},       {{"/root/", "/x/", "y.json"}, "/root/x/y.json"},
        {{"/", "b"}, "/b"},        {{"", "a", "", "b"}, "a/b"}, {{"C:/data\\", "pkg.zip"}, "C:/data/pkg.zip"},
        {{"a//", "//b//"}, "a/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystem::Join(c.parts), c.joined) << c.parts.join("|").toStdString();
    EXPECT_EQ(FileSystem::Join(std::vector<std::string>{"save", "pkg.zip"}), "save/pkg.zip");
    // Braced lists as callers write them: literals only, a QString first, a
    // std::string first.
    const QString folder = "/tmp/task";
    const std::string saveDir = "save";
    // The expected types matter as much as the text: literals alone and a leading QString give a
    // QString, a leading std::string gives a std::string.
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
    EXPECT_TRUE(TestKit::ReadFile(path).contains("场景")); // UTF-8, not escaped
    EXPECT_EQ((*FileSystem::ReadJsonFileWithJsonCPP(path))["Local"].asString(), "D:/a/scene.max.7z");

    // Cut off after the colon, so both parsers must report an error instead of returning a partial
    // object.
    TestKit::WriteFile(dir.filePath("bad.json"), "{\"a\": ");
    EXPECT_FALSE(FileSystem::ReadJsonFile(dir.filePath("bad.json")));
    EXPECT_FALSE(FileSystem::ReadJsonFileWithJsonCPP(dir.filePath("bad.json")));
    EXPECT_FALSE(FileSystem::ReadJsonFile(dir.filePath("none.json")));
    // No folder can be made below /proc, even by root, so this write fails whichever user runs the
    // tests.
    EXPECT_FALSE(FileSystem::WriteJsonFile("/proc/forbidden/x.json", map));
}

TEST(UtilsFileSystem, TraverseVisitsFilesOnlyStopsAtFirstErrorAndStaysInside)
{
    QTemporaryDir dir, outside;
    TestKit::WriteFile(dir.filePath("a.txt"), "1");
    TestKit::WriteFile(dir.filePath("sub/b.txt"), "22");
    TestKit::WriteFile(dir.filePath("sub/deeper/c.txt"), "333");
    TestKit::WriteFile(outside.filePath("secret.txt"), "s");
    // Three links with different fates: the folder link out is not entered, the file link out is
    // skipped, and the file link that stays inside is visited under its own name.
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
    // Sorted because this test does not fix the order of the visits.
    seen.sort();
    EXPECT_EQ(seen, QStringList({"a.txt", "fileLinkIn", "sub/b.txt", "sub/deeper/c.txt"}));

    // The tree holds four files to visit, so a count of 1 shows that the first error ended the
    // walk; its text must come back unchanged.
    int visits = 0;
    result = FileSystem::TraverseDir(dir.path(), [&](const QFileInfo&) -> std::expected<void, QString> {
        ++visits;
        return std::unexpected(QString("停"));
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "停");
    EXPECT_EQ(visits, 1);
    EXPECT_FALSE(FileSystem::TraverseDir(dir.filePath("missing"),
                                         [](const QFileInfo&) { return std::expected<void, QString>{}; }));
}

TEST(UtilsFileSystem, CopyCreatesFoldersAndReplacesFiles)
{
    QTemporaryDir dir;
    TestKit::WriteFile(dir.filePath("src/a.txt"), "new");
    TestKit::WriteFile(dir.filePath("src/sub/b.txt"), "b");
    // Longer than the new content, so a copy that overwrote without truncating would leave a tail
    // of the old text.
    TestKit::WriteFile(dir.filePath("dst/a.txt"), "old content that is longer");

    ASSERT_TRUE(FileSystem::CopyFile(dir.filePath("src/a.txt"), dir.filePath("one/two/a.txt")));
    EXPECT_EQ(TestKit::ReadFile(dir.filePath("one/two/a.txt")), "new");
    ASSERT_TRUE(FileSystem::CopyDir(dir.filePath("src"), dir.filePath("dst")));
    EXPECT_EQ(TestKit::ReadFile(dir.filePath("dst/a.txt")), "new");
    EXPECT_EQ(TestKit::ReadFile(dir.filePath("dst/sub/b.txt")), "b");

    EXPECT_FALSE(FileSystem::CopyFile(dir.filePath("src/none"), dir.filePath("x")));
    // A folder copied into itself would keep meeting its own output, so this must be refused.
    EXPECT_FALSE(FileSystem::CopyDir(dir.filePath("src"), dir.filePath("src/inside")));
}

TEST(UtilsFileSystem, RemoveDirNeverFollowsLinksOut)
{
    QTemporaryDir dir, outside;
    TestKit::WriteFile(outside.filePath("keep.txt"), "keep");
    TestKit::WriteFile(dir.filePath("victim/sub/x.txt"), "x");
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("victim/sub/out")));
    ASSERT_TRUE(QFile::link(outside.filePath("keep.txt"), dir.filePath("victim/file")));

    ASSERT_TRUE(FileSystem::RemoveDir(dir.filePath("victim")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("victim")));
    EXPECT_EQ(TestKit::ReadFile(outside.filePath("keep.txt")), "keep");
    // Removing what is not there counts as success, so callers can repeat a removal.
    EXPECT_TRUE(FileSystem::RemoveDir(dir.filePath("victim"))); // already gone

    // A link given as the folder: only the link goes.
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("linkdir")));
    ASSERT_TRUE(FileSystem::RemoveDir(dir.filePath("linkdir")));
    EXPECT_EQ(TestKit::ReadFile(outside.filePath("keep.txt")), "keep");
}

namespace {

// Makes `name` (bytes, need not be UTF-8) below `folder`: a folder when the
// name ends with "/", else a file holding the name.
void MakeRaw(const QString& folder, const QByteArray& name)
{
    // The name is joined as bytes, since passing it through QString would lose those that are not
    // UTF-8. An ASSERT that fails here leaves only this helper; the calling test runs on.
    const QByteArray path = QFile::encodeName(folder) + "/" + name;
    if (name.endsWith('/')) {
        ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << path.toStdString();
        return;
    }
    // O_EXCL makes a name that already exists an error, so two cases cannot quietly share a file.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
    ::close(fd);
}

// Uses lstat so that a link whose target is gone still counts as present; QFileInfo::exists would
// follow it and answer no.
bool Present(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

// Whatever the tree holds, it goes and nothing outside it changes.
TEST(UtilsFileSystem, RemoveDirTakesTheTreeAndLeavesTheOutsideAsItWas)
{
    QTemporaryDir dir, outside;
    TestKit::WriteFile(outside.filePath("keep.txt"), "keep");
    TestKit::WriteFile(outside.filePath("inner/deep.txt"), "deep");
    const QString out = outside.path();
    // Each case builds its tree at a path that does not exist yet. Some therefore create the
    // folder first, one puts a link in its place, and one makes nothing, as removing a missing
    // folder must succeed.
    const struct {
        const char* name;
        std::function<void(const QString& tree)> make;
    } cases[] = {
        {"a nested tree with hidden entries",
         [](const QString& tree) {
             TestKit::WriteFile(tree + "/a/b/c/d.txt", "d");
             TestKit::WriteFile(tree + "/.hidden/x", "x");
             TestKit::WriteFile(tree + "/top.txt", "t");
         }},
        {"a link to a folder outside",
         [&out](const QString& tree) {
             TestKit::WriteFile(tree + "/sub/x.txt", "x");
             ASSERT_TRUE(QFile::link(out, tree + "/sub/out"));
             ASSERT_TRUE(QFile::link(out + "/inner", tree + "/in"));
         }},
        {"a link to a file outside",
         [&out](const QString& tree) {
             QDir().mkpath(tree);
             ASSERT_TRUE(QFile::link(out + "/keep.txt", tree + "/file"));
         }},
        {"names that are not UTF-8",
         [](const QString& tree) {
             QDir().mkpath(tree);
             // A hex escape takes in every hex digit after it, so the character following one here
             // must not be a digit or a letter from a to f.
             MakeRaw(tree, "bad\xff\xfe.txt");
             // The trailing "/" asks for a folder, which must exist before the next line puts a
             // file in it.
             MakeRaw(tree, "dir\xc3/");
             MakeRaw(tree, "dir\xc3/inner\x80");
         }},
        {"a missing folder", [](const QString&) {}},
        {"a link given as the folder", [&out](const QString& tree) { ASSERT_TRUE(QFile::link(out, tree)); }},
    };
    const auto before = TestKit::Tree(out);
    // The two files and the folder "inner" make three. Without this check an empty snapshot would
    // equal another empty one and the comparisons below would prove nothing.
    ASSERT_EQ(before.size(), 3);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tree = dir.filePath(QString("tree%1").arg(++n));
        c.make(tree);
        const auto removed = FileSystem::RemoveDir(tree);
        EXPECT_TRUE(removed) << removed.error().toStdString();
        EXPECT_FALSE(Present(tree));
        EXPECT_EQ(TestKit::Tree(out), before);
    }
    // Hidden and system entries are listed as well, so a leftover under a dot name or a dangling
    // link would show. This has to run before "deep" is made in the same folder.
    EXPECT_TRUE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());

    // Past the depth limit: a clear error, nothing outside touched.
    QByteArray deep = QFile::encodeName(dir.filePath("deep"));
    ASSERT_EQ(::mkdir(deep.constData(), 0755), 0);
    // Adds one level per round, as mkdir does not create parents; 300 levels must lie beyond what
    // RemoveDir accepts.
    for (int level = 0; level < 300; ++level) {
        deep += "/d";
        ASSERT_EQ(::mkdir(deep.constData(), 0755), 0);
    }
    const auto tooDeep = FileSystem::RemoveDir(dir.filePath("deep"));
    ASSERT_FALSE(tooDeep);
    EXPECT_TRUE(tooDeep.error().contains("太深")) << tooDeep.error().toStdString();
    EXPECT_EQ(TestKit::Tree(out), before);
}

// A walk opens only what it listed: a file swapped for a link to a file
// outside, or a sub-folder swapped for a link to a folder outside, after the
// listing, gives nothing of the outside; a file opened before its name was
// swapped reads as it was.
TEST(UtilsFileSystem, WalkReadsOnlyTheFilesItListed)
{
    QTemporaryDir dir, outside;
    TestKit::WriteFile(outside.filePath("secret.txt"), "secret");
    TestKit::WriteFile(outside.filePath("x.txt"), "outside x");
    TestKit::WriteFile(dir.filePath("a.txt"), "a");
    TestKit::WriteFile(dir.filePath("b.txt"), "b");
    TestKit::WriteFile(dir.filePath("c/x.txt"), "c/x");
    // The name is six bytes long and the file holds its own name, hence the size 6 expected below.
    MakeRaw(dir.path(), "d\xff.txt");
    ASSERT_TRUE(QFile::link(dir.filePath("a.txt"), dir.filePath("e-in.txt")));
    ASSERT_TRUE(QFile::link("../a.txt", dir.filePath("c/up.txt")));
    ASSERT_TRUE(QFile::link(outside.filePath("secret.txt"), dir.filePath("f-out.txt")));
    // From "c" the first ".." leads to dir and the second to the folder that holds it, where the
    // outside folder also lies. This relies on both temporary folders having the same parent.
    ASSERT_TRUE(
        QFile::link("../../" + QFileInfo(outside.path()).fileName() + "/secret.txt", dir.filePath("c/g-out.txt")));

    // The link is made under a spare name and renamed over the old one, so the name changes hands
    // in one step and is never missing.
    const auto swap = [&](const QString& name, const QString& target) {
        const QString fresh = dir.filePath(name + ".new");
        EXPECT_TRUE(QFile::link(target, fresh));
        EXPECT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(dir.filePath(name)).constData()), 0);
    };
    QStringList seen;
    const auto walked = FileSystem::Walk(
        dir.path(), [&](const FileSystem::WalkedFile& file) -> std::expected<FileSystem::WalkStep, QString> {
            // The swaps run during the first visit, after the folder was listed but before the
            // other names are reached, which makes the race repeatable.
            if (file.relative == "a.txt") {
                const auto held = file.Open();
                EXPECT_TRUE(held);
                // Every name still ahead, and this one, swapped for links out.
                swap("a.txt", outside.filePath("secret.txt"));
                swap("b.txt", outside.filePath("secret.txt"));
                // A link cannot be renamed over a folder, so the real "c" has to move away before
                // its name is free.
                EXPECT_EQ(::rename(QFile::encodeName(dir.filePath("c")).constData(),
                                   QFile::encodeName(dir.filePath("c.moved")).constData()),
                          0);
                swap("c", outside.path());
                // Reads through the handle opened before the swap. It must give "a", although the
                // name a.txt now leads to the secret file.
                QFile read(held ? (*held)->ReopenPath() : QString());
                seen << "a.txt held=" + (held && read.open(QIODevice::ReadOnly) ? read.readAll() : "<none>");
                seen << (file.Open() ? "a.txt opened again" : "a.txt not opened again");
                return FileSystem::WalkStep::Next;
            }
            const auto opened = file.Open();
            QFile read(opened ? (*opened)->ReopenPath() : QString());
            seen << file.relative + "=" + (opened && read.open(QIODevice::ReadOnly) ? read.readAll() : "<none>") + " " +
                        QString::number(file.size);
            return FileSystem::WalkStep::Next;
        });
    ASSERT_TRUE(walked) << walked.error().toStdString();
    // The invalid byte decodes to the same replacement character in the name and in the content,
    // so one string serves for both.
    const QString raw = QFile::decodeName("d\xff.txt");
    // Only the untouched "d" file follows a.txt. b.txt and "c" now lead outside, e-in.txt points
    // to a.txt, which does so too, and f-out.txt led out from the start; none of them may reach
    // the callback.
    EXPECT_EQ(seen, QStringList({"a.txt held=a", "a.txt not opened again", raw + "=" + raw + " 6"}))
        << seen.join(" | ").toStdString();

    // Untouched, links inside resolve inside and links out are left out.
    QTemporaryDir clean;
    TestKit::WriteFile(clean.filePath("a.txt"), "a");
    TestKit::WriteFile(clean.filePath("c/x.txt"), "c/x");
    ASSERT_TRUE(QFile::link(clean.filePath("a.txt"), clean.filePath("e-in.txt")));
    ASSERT_TRUE(QFile::link("../a.txt", clean.filePath("c/up.txt")));
    // Points back to its own folder; the walk ends only because links to folders are not entered.
    ASSERT_TRUE(QFile::link("../c", clean.filePath("c/loop")));
    ASSERT_TRUE(QFile::link(outside.filePath("secret.txt"), clean.filePath("f-out.txt")));
    ASSERT_TRUE(
        QFile::link("../../" + QFileInfo(outside.path()).fileName() + "/secret.txt", clean.filePath("c/g-out.txt")));
    QStringList read;
    ASSERT_TRUE(FileSystem::Walk(
        clean.path(), [&](const FileSystem::WalkedFile& file) -> std::expected<FileSystem::WalkStep, QString> {
            auto opened = file.Open();
            QFile in(opened ? (*opened)->ReopenPath() : QString());
            read << file.relative + "=" + (opened && in.open(QIODevice::ReadOnly) ? in.readAll() : "<none>");
            return FileSystem::WalkStep::Next;
        }));
    // Compared unsorted, so this also fixes the order: by name, with the content of "c" between
    // a.txt and e-in.txt.
    EXPECT_EQ(read, QStringList({"a.txt=a", "c/up.txt=a", "c/x.txt=c/x", "e-in.txt=a"}));
    EXPECT_EQ(TestKit::ReadFile(outside.filePath("secret.txt")), "secret");
}

// Another user who can write in a sub-folder of the removed tree swaps that
// sub-folder for a link to a folder of ours, over and over, while we remove
// the tree: nothing of ours goes.
TEST(UtilsFileSystem, RemoveDirLosesNothingOutsideWhileAnotherUserSwapsASubFolder)
{
    if (!TestKit::OtherUser::Available())
        GTEST_SKIP() << TestKit::OtherUser::SkipReason();
    const TestKit::OtherUser::SharedTemp shared;
    ASSERT_TRUE(shared.IsValid());
    const QString tree = shared.Path() + "/scene";
    // The result of each removal is dropped, since one disturbed by a swap may rightly fail. What
    // counts is the victim folder, compared before and after.
    const auto race =
        TestKit::SwapRace::Race(shared.Path(), tree, tree + "/a", [&] { (void)FileSystem::RemoveDir(tree); });
    ASSERT_TRUE(race.failure.isEmpty()) << race.failure.toStdString();
    EXPECT_EQ(race.swapperStatus, 0);
    EXPECT_TRUE(race.after == race.before) << "the victim folder had " << race.before.size() << " entries, now "
                                           << race.after.size() << " after " << race.rounds << " rounds";
    // With the race over, an ordinary removal must still be able to clear whatever the disturbed
    // ones left.
    EXPECT_TRUE(FileSystem::RemoveDir(tree));
    EXPECT_FALSE(Present(tree));
}

// A file written step after step is written out behind its writer, and one
// that stays under a step never before its end.
TEST(UtilsFileSystemFlushBehind, SyncsEachStepOfAGrowingFile)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("big.bin"));
    // Unbuffered, so each write has reached the descriptor before Written announces it; bytes
    // still held by QFile could not be synced through the handle.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray chunk(4096, 'x');

    // One chunk of 4096 bytes stays below the 65536-byte step, so nothing may be flushed, not even
    // by Stop.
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
    // Eight more chunks bring the position to 36864, so at least 28672 bytes must be flushed: the
    // sync may trail the writer by one 8192-byte step. It is polled because Written need not wait
    // for the sync.
    EXPECT_TRUE(TestKit::WaitFor([&] { return behind.Flushed() >= file.pos() - 8 * 1024; }, std::chrono::seconds(30)))
        << behind.Flushed() << " of " << file.pos();
    EXPECT_TRUE(behind.Stop());
}

// A file whose steps cannot be written out tells its writer when it stops.
TEST(UtilsFileSystemFlushBehind, AFailedSyncIsReportedWhenStopped)
{
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0); // a pipe cannot be synced
    FileSystem::FlushBehind behind(pipe[1], 1);
    // Position 2 is past the step of 1, so a sync is due and fails. Written returns nothing, which
    // leaves Stop to deliver the error.
    behind.Written(2);
    // Stop comes before the descriptors are closed, so no sync can run on a number that is closed
    // or already reused.
    const auto stopped = behind.Stop();
    ::close(pipe[0]);
    ::close(pipe[1]);
    ASSERT_FALSE(stopped);
    EXPECT_FALSE(stopped.error().isEmpty());
}
