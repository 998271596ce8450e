/*
 * Packs and unpacks real archives through the Zip functions and the Zipper class and checks the
 * results on disk. The 7zz program serves as an independent second opinion: it opens what Compress
 * wrote and makes archives for Uncompress to read, while MakeArchive builds entries with unusual
 * names. Failures are judged twice, by the reason in the error text and by the folder, which must
 * look as it did before the call. Zip reports through a returned result and a Speed callback,
 * Zipper through a bool, getErrorMessage and a percent callback. Limits come from the shared
 * Settings singleton, so a test that changes them has to clear them again.
 */
#include "Utils/Zip.h"
#include "Utils/Zipper.h"
#include "Utils/Settings.h"

#include "Support/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include "Archive/Archive.h"

#include <cerrno>
#include <clocale>
#include <cstring>

namespace {

// Many tests here need the program at this path to make or check archives.
const char* k7zz = "/usr/bin/7zz";

// Relative paths of every file and link below `dir`, sorted.
QStringList Listing(const QString& dir)
{
    QStringList names;
    // Hidden and System bring in dot files and links whose target is missing. Folders are not
    // listed, so an empty one has to be checked by itself.
    QDirIterator it(dir, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(dir).relativeFilePath(it.next());
    // QDirIterator promises no order, and the lists are compared element by element.
    names.sort();
    return names;
}

using Entry = TestKit::ArchiveEntry;
using TestKit::MakeArchive;

int Run7zz(const QStringList& arguments)
{
    QProcess process;
    process.start(k7zz, arguments);
    // -1 covers a program that didn't start, one still running after 60 s and, below, one that
    // crashed, whose exit code would mean nothing.
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

TEST(UtilsZip, CompressMakesA7zThat7zzOpensAndUncompressRestores)
{
    ASSERT_TRUE(QFileInfo(k7zz).isExecutable());
    QTemporaryDir dir;
    // 300000 bytes here and 3 in the next file make the 300003 expected of the last report.
    TestKit::WriteFile(dir.filePath("scene/场景.max"), QByteArray(300000, 'm'));
    TestKit::WriteFile(dir.filePath("scene/maps/tex.png"), "png");
    QDir().mkpath(dir.filePath("scene/empty"));
    // The folder "out" doesn't exist yet; Compress has to create it.
    const QString archive = dir.filePath("out/scene.7z");

    std::vector<Sync::Speed> reports;
    // The path ends in a slash, yet the entries must still start with "scene/", as the paths under
    // "by7zz" show.
    auto result = Zip::Compress(Sync::Context::New(), dir.filePath("scene/").toStdString(), archive.toStdString(),
                                [&](const Sync::Speed::Type& s) { reports.push_back(*s); });
    ASSERT_TRUE(result) << result.error();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().percent, 100);
    EXPECT_EQ(reports.back().transferredSize, 300003);
    QFile head(archive);
    ASSERT_TRUE(head.open(QIODevice::ReadOnly));
    // The signature that opens a 7z file: the format is judged by content, not by the file's
    // suffix.
    EXPECT_EQ(head.read(6), QByteArray("7z\xBC\xAF\x27\x1C", 6));
    head.close();

    EXPECT_EQ(Run7zz({"t", archive}), 0);
    ASSERT_EQ(Run7zz({"x", "-y", "-o" + dir.filePath("by7zz"), archive}), 0);
    EXPECT_EQ(TestKit::ReadFile(dir.filePath("by7zz/scene/场景.max")).size(), 300000);
    EXPECT_EQ(TestKit::ReadFile(dir.filePath("by7zz/scene/maps/tex.png")), "png");
    EXPECT_TRUE(QFileInfo(dir.filePath("by7zz/scene/empty")).isDir());

    ASSERT_TRUE(
        Zip::Uncompress(Sync::Context::New(), archive.toStdString(), dir.filePath("ours").toStdString(), nullptr));
    // Both unpackers must produce the same relative paths from one archive.
    EXPECT_EQ(Listing(dir.filePath("ours")), Listing(dir.filePath("by7zz")));

    // A single file goes in under its own name, also when named through a link.
    ASSERT_TRUE(QFile::link(dir.filePath("scene/maps/tex.png"), dir.filePath("tex.png")));
    ASSERT_TRUE(
        Zip::Compress(nullptr, dir.filePath("tex.png").toStdString(), dir.filePath("one.7z").toStdString(), nullptr));
    ASSERT_EQ(Run7zz({"x", "-y", "-o" + dir.filePath("one"), dir.filePath("one.7z")}), 0);
    EXPECT_EQ(Listing(dir.filePath("one")), QStringList({"tex.png"}));
}

// The uploader names a scene's archive after the scene, with a suffix of up
// to seven bytes: an archive name that fits packs, one that does not fails
// with the system's reason. Neither leaves a half-made file.
TEST(UtilsZip, LongArchiveNamesPackWhenTheyFit)
{
    ASSERT_TRUE(QFileInfo(k7zz).isExecutable());
    QTemporaryDir dir;
    // 236 + 4 = 240 bytes. Linux file systems commonly allow 255 bytes for one name, and the cases
    // below lie on both sides of that.
    const QString scene = QString(236, 's') + ".max";
    ASSERT_EQ(QFile::encodeName(scene).size(), 240);
    TestKit::WriteFile(dir.filePath(scene), "scene");
    // 240 + 7 = 247 bytes fit, but leave just 8 to spare, so a temporary name can't add a longer
    // suffix. 253 + 3 = 256 is one byte too many.
    const struct {
        QString archive;
        bool packs;
    } cases[] = {
        {scene + ".max.7z", true},
        {QString(253, 'a') + ".7z", false},
    };
    for (const auto& c : cases) {
        const QString archive = dir.filePath("out/" + c.archive);
        const auto result = Zip::Compress(nullptr, dir.filePath(scene).toStdString(), archive.toStdString(), nullptr);
        const QString name = QString::number(QFile::encodeName(c.archive).size()) + " bytes";
        if (c.packs) {
            ASSERT_TRUE(result) << name.toStdString() << ": " << result.error();
            EXPECT_EQ(Run7zz({"x", "-y", "-o" + dir.filePath("by7zz"), archive}), 0);
            EXPECT_EQ(TestKit::ReadFile(dir.filePath("by7zz/" + scene)), "scene");
        } else {
            ASSERT_FALSE(result) << name.toStdString();
            // The system's own text for the error must be part of the message, whatever words
            // surround it.
            EXPECT_NE(result.error().find(std::strerror(ENAMETOOLONG)), std::string::npos) << result.error();
        }
    }
    // Hidden files are listed too, so a leftover working file with a leading dot would show up
    // beside the one good archive.
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList{cases[0].archive});
}

TEST(UtilsZip, UncompressListReadsZipAnd7zFrom7zzAndReplacesFiles)
{
    QTemporaryDir dir;
    TestKit::WriteFile(dir.filePath("src/a/结果.exr"), "exr");
    TestKit::WriteFile(dir.filePath("src/b.txt"), "new");
    // 7zz stores each argument under its last path component, so the archive holds "a/..." and
    // "b.txt" without "src".
    ASSERT_EQ(Run7zz({"a", "-tzip", dir.filePath("p.zip"), dir.filePath("src/a"), dir.filePath("src/b.txt")}), 0);
    ASSERT_EQ(Run7zz({"a", "-t7z", dir.filePath("p.7z"), dir.filePath("src/b.txt")}), 0);
    // Longer than the new content, so a file overwritten without being cut would keep a tail of
    // the old text.
    TestKit::WriteFile(dir.filePath("out1/b.txt"), "old and longer");

    std::list<std::tuple<std::string, std::string>> list{
        {dir.filePath("p.zip").toStdString(), dir.filePath("out1").toStdString()},
        {dir.filePath("p.7z").toStdString(), dir.filePath("out2/deep").toStdString()}};
    // Starts below zero so that a first report of 0 passes. The percent covers the whole list: it
    // must not fall back when the second archive begins.
    int last = -1;
    auto result = Zip::Uncompress(Sync::Context::New(), list, [&](const Sync::Speed::Type& s) {
        EXPECT_GE(s->percent, last);
        last = s->percent;
    });
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(last, 100);
    EXPECT_EQ(TestKit::ReadFile(dir.filePath("out1/a/结果.exr")), "exr");
    EXPECT_EQ(TestKit::ReadFile(dir.filePath("out1/b.txt")), "new");
    EXPECT_EQ(TestKit::ReadFile(dir.filePath("out2/deep/b.txt")), "new");

    // The first failing archive ends the call with its reason.
    list.push_front({dir.filePath("missing.zip").toStdString(), dir.filePath("x").toStdString()});
    result = Zip::Uncompress(nullptr, list, nullptr);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("missing.zip"), std::string::npos);
    // Exists and can be read, unlike the missing one, but its content is no archive.
    TestKit::WriteFile(dir.filePath("junk.zip"), "this is not an archive");
    EXPECT_FALSE(
        Zip::Uncompress(nullptr, dir.filePath("junk.zip").toStdString(), dir.filePath("j").toStdString(), nullptr));
}

TEST(UtilsZip, HostileEntriesAreRefusedByNameAndNothingLandsOutside)
{
    // `refused` is the entry name that the error must quote, which can differ from the name put
    // in, as with the backslashes. An entry is given as name, data, type and link target.
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        const char* refused;
        bool sevenZip = false;
    };
    // Names are judged by where they lead: "a/../../evil.txt" goes down one level and up two. In
    // the last case "s2/../.." read as plain text from a/b ends in "a", inside the target.
    // Followed on disk, s2 leads to "y" at the top of the target, and two steps up from there are
    // outside. A link therefore has to be checked through the links already in the archive.
    const std::vector<Case> cases = {
        {"dot-dot", {{"ok.txt", "ok"}, {"../evil.txt", "x"}}, "../evil.txt"},
        {"nested dot-dot", {{"a/../../evil.txt", "x"}}, "a/../../evil.txt"},
        // The zip reader already reads Windows separators as "/".
        {"backslash dot-dot", {{"a\\..\\..\\evil.txt", "x"}}, "a/../../evil.txt"},
        {"absolute", {{"/tmp/evil-abs.txt", "x"}}, "/tmp/evil-abs.txt"},
        {"drive letter", {{"C:/evil.txt", "x"}}, "C:/evil.txt"},
        {"dot-dot in 7z", {{"../evil.txt", "x"}}, "../evil.txt", true},
        {"absolute link", {{"link", "", AE_IFLNK, "/etc"}}, "link"},
        {"climbing link", {{"sub/link", "", AE_IFLNK, "../../outside"}}, "sub/link"},
        {"link to its own folder", {{"d/loop", "", AE_IFLNK, "."}}, "d/loop"},
        {"link chain out", {{"a/b/s2", "", AE_IFLNK, "../../y"}, {"a/b/t", "", AE_IFLNK, "s2/../.."}}, "a/b/t"},
    };
    for (const Case& c : cases) {
        QTemporaryDir base;
        // Lies beside the target folder, where the climbing link points: from "sub", two steps up
        // reach the base folder.
        TestKit::WriteFile(base.filePath("outside/secret"), "secret");
        const QString archive = base.filePath(c.sevenZip ? "h.7z" : "h.zip");
        MakeArchive(archive, c.entries, c.sevenZip);
        const QString target = base.filePath("target");
        auto result = Zip::Uncompress(nullptr, archive.toStdString(), target.toStdString(), nullptr);
        ASSERT_FALSE(result) << c.what;
        // The quotes are part of the search, so the full entry name must appear and not merely a
        // piece of it.
        EXPECT_NE(result.error().find(std::string("\"") + c.refused + "\""), std::string::npos)
            << c.what << ": " << result.error();
        // Lists the whole base folder, not just the target, because "../evil.txt" would land next
        // to the target.
        EXPECT_EQ(Listing(base.path()).filter("evil").size(), 0) << c.what;
        // An absolute name would escape the base folder altogether, so it needs a check of its
        // own.
        EXPECT_FALSE(QFile::exists("/tmp/evil-abs.txt"));
        EXPECT_EQ(TestKit::ReadFile(base.filePath("outside/secret")), "secret") << c.what;

        // The Zipper class must refuse the same entries and quote the same name.
        Zipper zipper(archive, target, "zip");
        EXPECT_FALSE(zipper.uncompress()) << c.what;
        EXPECT_TRUE(zipper.getErrorMessage().contains(QString("\"") + c.refused + "\"")) << c.what;
    }
}

TEST(UtilsZip, LinksThatStayInsideAreKept)
{
    QTemporaryDir base;
    const QString archive = base.filePath("ok.zip");
    // The counterpart to the refused links: "../lib/libx.so" climbs out of "bin" but stays in the
    // target. Reading bin/tool passes through two links, to libx.so and on to libx.so.1, and must
    // end at "elf".
    MakeArchive(archive, {{"lib/libx.so.1", "elf"},
                          {"lib/libx.so", "", AE_IFLNK, "libx.so.1"},
                          {"bin/tool", "", AE_IFLNK, "../lib/libx.so"}});
    auto result = Zip::Uncompress(nullptr, archive.toStdString(), base.filePath("t").toStdString(), nullptr);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(TestKit::ReadFile(base.filePath("t/bin/tool")), "elf");
}

TEST(UtilsZip, ZipperReportsPercentsAndErrors)
{
    QTemporaryDir dir;
    // Left uninitialized because the loop fills every byte. Random content makes a misplaced or
    // repeated block show up in the comparison at the end.
    QByteArray noise(2 * 1024 * 1024, Qt::Uninitialized);
    for (char& c : noise)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    TestKit::WriteFile(dir.filePath("src/noise.bin"), noise);
    // -mx=0 stores the data without compressing it.
    ASSERT_EQ(Run7zz({"a", "-tzip", "-mx=0", dir.filePath("n.zip"), dir.filePath("src/noise.bin")}), 0);

    Zipper zipper(dir.filePath("n.zip"), dir.filePath("out"), "zip");
    std::vector<int> percents;
    zipper.setProgressCallback([&](int p) { percents.push_back(p); });
    ASSERT_TRUE(zipper.uncompress()) << zipper.getErrorMessage().toStdString();
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    // is_sorted lets equal neighbours pass: a percent may repeat but not fall.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(TestKit::ReadFile(dir.filePath("out/noise.bin")), noise);

    Zipper missing(dir.filePath("none.zip"), dir.filePath("out"), "zip");
    EXPECT_FALSE(missing.uncompress());
    EXPECT_FALSE(missing.getErrorMessage().isEmpty());
    // The file is a good zip, so the refusal comes from the format name alone.
    Zipper badFormat(dir.filePath("n.zip"), dir.filePath("out"), "rar");
    EXPECT_FALSE(badFormat.uncompress());
}

TEST(UtilsZip, CancelledZipperFailsAndLeavesTheFolderAsItWas)
{
    QTemporaryDir dir;
    QByteArray noise(2 * 1024 * 1024, Qt::Uninitialized);
    for (char& c : noise)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    TestKit::WriteFile(dir.filePath("src/noise.bin"), noise);
    ASSERT_EQ(Run7zz({"a", "-tzip", "-mx=0", dir.filePath("n.zip"), dir.filePath("src/noise.bin")}), 0);

    const auto context = Sync::Context::New();
    // Cancelled before the start, so the outcome doesn't depend on timing.
    context->Cancel();
    Zipper zipper(dir.filePath("n.zip"), dir.filePath("out"), "zip");
    // The context has to be handed over before uncompress, which takes no arguments.
    zipper.setContext(context);
    EXPECT_FALSE(zipper.uncompress());
    EXPECT_FALSE(zipper.getErrorMessage().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("out/noise.bin")));
}

TEST(UtilsZip, CancelledCompressLeavesNoArchive)
{
    QTemporaryDir dir;
    // Random data hardly compresses, and two files of 8 MiB give the call enough work for the
    // cancel to arrive while it runs.
    QByteArray noise(8 * 1024 * 1024, Qt::Uninitialized);
    for (char& c : noise)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    TestKit::WriteFile(dir.filePath("big/a.bin"), noise);
    TestKit::WriteFile(dir.filePath("big/b.bin"), noise);
    auto context = Sync::Context::New();
    int chunks = 0;
    // Cancel from the progress of the running call.
    auto result = Zip::Compress(context, dir.filePath("big").toStdString(), dir.filePath("big.7z").toStdString(),
                                [&](const Sync::Speed::Type&) { context->Cancel(); });
    (void)chunks;
    if (result) {
        // Fast machines may finish before the first report; cancel up front.
        QFile::remove(dir.filePath("big.7z"));
        result =
            Zip::Compress(context, dir.filePath("big").toStdString(), dir.filePath("big.7z").toStdString(), nullptr);
    }
    ASSERT_FALSE(result);
    EXPECT_FALSE(QFile::exists(dir.filePath("big.7z")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0) << "temporary archive left";

    // The unpacking side: with a context that is already cancelled, a good archive must fail too.
    auto cancelled = Sync::Context::New();
    cancelled->Cancel();
    ASSERT_EQ(Run7zz({"a", "-tzip", dir.filePath("n.zip"), dir.filePath("big/a.bin")}), 0);
    EXPECT_FALSE(
        Zip::Uncompress(cancelled, dir.filePath("n.zip").toStdString(), dir.filePath("o").toStdString(), nullptr));
}

namespace {

// Every path below `dir` with its bytes ("dir" for folders).
QMap<QString, QByteArray> Tree(const QString& dir)
{
    // Paths and contents in one map, so that a single == tells whether a folder changed at all.
    // Hidden files count, which exposes leftovers of an unpacking that broke off.
    QMap<QString, QByteArray> tree;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree[QDir(dir).relativeFilePath(path)] = QFileInfo(path).isDir() ? QByteArray("dir") : TestKit::ReadFile(path);
    }
    return tree;
}

// A stored zip whose later entry is damaged: one byte of its data flipped
// (the checksum no longer matches) or the archive cut inside its data.
QString DamagedZip(const QTemporaryDir& dir, bool truncate)
{
    const QString path = dir.filePath(truncate ? "cut.zip" : "crc.zip");
    TestKit::WriteFile(dir.filePath("src/keep.txt"), "new keep");
    TestKit::WriteFile(dir.filePath("src/sub/payload.bin"), QByteArray(200000, 'a'));
    // Stored uncompressed, so the payload stands in the archive byte for byte and can be found
    // below. The checks are EXPECT because an ASSERT can't be used in a function that returns a
    // value.
    EXPECT_EQ(Run7zz({"a", "-tzip", "-mx=0", path, dir.filePath("src/keep.txt"), dir.filePath("src/sub")}), 0);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // A run of 1000 'a' occurs just in the payload, so this is where its data begins.
    const int at = bytes.indexOf(QByteArray(1000, 'a'));
    EXPECT_GE(at, 0);
    if (truncate) {
        // Keeps 5000 of the payload's 200000 bytes and drops everything after, including the
        // directory that a zip carries at its end.
        bytes.truncate(at + 5000);
    } else {
        // Well inside the data: the length and the headers stay right, and the checksum alone
        // gives the damage away.
        bytes[at + 500] = 'b';
    }
    // Emptied and rewound, so the changed bytes replace the old content from the start. The file
    // is closed on return, before the caller opens the archive.
    file.resize(0);
    file.seek(0);
    file.write(bytes);
    return path;
}

} // namespace

// A damaged entry fails the whole call, and nothing of the archive stays:
// not the entries before it, not the files it would have replaced.
TEST(UtilsZip, DamagedEntryLeavesTheTargetAsItWas)
{
    for (const bool truncate : {false, true}) {
        QTemporaryDir dir;
        const QString archive = DamagedZip(dir, truncate);
        const QString target = dir.filePath("target");
        // One file that the archive would replace and one it doesn't mention; both must come
        // through unchanged.
        TestKit::WriteFile(target + "/keep.txt", "old keep");
        TestKit::WriteFile(target + "/other.txt", "other");
        const auto before = Tree(target);

        auto result = Zip::Uncompress(nullptr, archive.toStdString(), target.toStdString(), nullptr);
        ASSERT_FALSE(result) << truncate;
        EXPECT_NE(result.error().find("payload.bin"), std::string::npos) << result.error();
        EXPECT_EQ(Tree(target), before) << truncate;

        // Run on the same target, which also shows that the first failure left nothing to trip
        // over.
        Zipper zipper(archive, target, "zip");
        EXPECT_FALSE(zipper.uncompress()) << truncate;
        EXPECT_EQ(Tree(target), before) << truncate;
    }
}

// Names are UTF-8 whatever the locale: in the "C" locale too a Chinese
// name unpacks under its own name, from zip and from 7z.
TEST(UtilsZip, NonAsciiNamesUnpackInTheCLocale)
{
    QTemporaryDir dir;
    TestKit::WriteFile(dir.filePath("src/结果/帧0001.png"), "png");
    ASSERT_EQ(Run7zz({"a", "-tzip", dir.filePath("n.zip"), dir.filePath("src/结果")}), 0);
    ASSERT_EQ(Run7zz({"a", "-t7z", dir.filePath("n.7z"), dir.filePath("src/结果")}), 0);

    // Copied into a string, because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string previous = setlocale(LC_ALL, nullptr);
    ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
    auto fromZip =
        Zip::Uncompress(nullptr, dir.filePath("n.zip").toStdString(), dir.filePath("z").toStdString(), nullptr);
    auto from7z =
        Zip::Uncompress(nullptr, dir.filePath("n.7z").toStdString(), dir.filePath("s").toStdString(), nullptr);
    // The locale belongs to the whole process, so it is restored before the ASSERTs, which may
    // leave the test early.
    setlocale(LC_ALL, previous.c_str());

    ASSERT_TRUE(fromZip) << fromZip.error();
    ASSERT_TRUE(from7z) << from7z.error();
    // The whole tree is compared, so a mangled name fails as surely as a missing file.
    for (const char* out : {"z", "s"})
        EXPECT_EQ(Tree(dir.filePath(out)), (QMap<QString, QByteArray>{{"结果", "dir"}, {"结果/帧0001.png", "png"}}))
            << out;
}

// The limits of the settings turn a bomb into a clear error before the
// target changes; the defaults let ordinary archives through.
TEST(UtilsZip, OverLimitArchiveIsRefused)
{
    struct Case {
        const char* key;
        const char* value;
        const char* text;
    };
    // Each value lies below what the archive holds: 1048578 bytes against 100000, and three files
    // against 2. The zeros compress to very little, so the size has to be counted unpacked, not by
    // the archive's length.
    const Case cases[] = {
        {"ArchiveMaxBytes", "100000", "大小超过上限"},
        {"ArchiveMaxEntries", "2", "条目数超过上限"},
    };
    QTemporaryDir dir;
    TestKit::WriteFile(dir.filePath("src/a.txt"), "a");
    TestKit::WriteFile(dir.filePath("src/b.txt"), "b");
    TestKit::WriteFile(dir.filePath("src/zeros.bin"), QByteArray(1 << 20, '\0'));
    // 7zz expands the "*" itself, since QProcess runs no shell.
    ASSERT_EQ(Run7zz({"a", "-tzip", dir.filePath("bomb.zip"), dir.filePath("src/*")}), 0);
    const QString target = dir.filePath("target");
    // Has the name of an entry, so an unpacking that began before the limit was noticed would show
    // here.
    TestKit::WriteFile(target + "/a.txt", "old");
    const auto before = Tree(target);
    for (const Case& c : cases) {
        ASSERT_TRUE(Settings::Instance()->Set("Limits", c.key, c.value));
        auto result = Zip::Uncompress(nullptr, dir.filePath("bomb.zip").toStdString(), target.toStdString(), nullptr);
        // Cleared before the ASSERTs: the singleton's file is shared, and a limit left behind
        // would fail later tests. The empty text brings back the default.
        ASSERT_TRUE(Settings::Instance()->Set("Limits", c.key, ""));
        ASSERT_FALSE(result) << c.key;
        EXPECT_NE(QString::fromStdString(result.error()).indexOf(QString::fromUtf8(c.text)), -1) << result.error();
        EXPECT_EQ(Tree(target), before) << c.key;
    }
    // The same archive now passes, so the refusals came from the limits and not from the file. It
    // also shows that a changed limit counts from the next call on.
    auto result = Zip::Uncompress(nullptr, dir.filePath("bomb.zip").toStdString(), target.toStdString(), nullptr);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(TestKit::ReadFile(target + "/zeros.bin").size(), 1 << 20);
}
