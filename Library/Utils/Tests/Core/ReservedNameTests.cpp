// Free names for downloads: the numbered form, what counts as taken, and
// placeholders that go only when nothing replaced them.
#include "Utils/ReservedName.h"

#include "Support/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Checks how a download gets a file name nobody else holds. Reserve puts an empty placeholder at
// the wanted path, or at the first free numbered form of it, and the returned object keeps that
// claim while it lives. When the object goes, the placeholder goes too, unless another file has
// been renamed over it. The tests therefore look at the folder while the reservations are alive,
// and in the last one also after their scope has ended.
TEST(UtilsReservedName, NumberGoesBeforeTheLastExtension)
{
    // Only the last dot counts, so "archive.tar.gz" is split before ".gz". A leading dot is split
    // the same way, which puts the number in front of ".profile", and a trailing dot stays last.
    const std::pair<QString, QString> cases[] = {
        {"a.txt", "a(2).txt"},   {"archive.tar.gz", "archive.tar(2).gz"},
        {"README", "README(2)"}, {".profile", "(2).profile"},
        {"a.", "a(2)."},         {"", "(2)"},
    };
    for (const auto& [name, numbered] : cases)
        EXPECT_EQ(FileSystem::NumberedName(name, 2), numbered) << name.toStdString();
}

TEST(UtilsReservedName, AnythingStandingAtTheNameIsSkippedAndKept)
{
    struct Case {
        const char* what;
        std::function<void(const QString& folder)> stand;
        QString taken;
    };
    // Numbering starts at 2 and goes on until a name is free. The dangling link matters because an
    // existence check that follows links would report its name as free.
    const Case cases[] = {
        {"nothing", [](const QString&) {}, "a.txt"},
        {"a file", [](const QString& f) { TestKit::WriteFile(f + "/a.txt", "mine"); }, "a(2).txt"},
        {"a file and its first number",
         [](const QString& f) {
             TestKit::WriteFile(f + "/a.txt", "mine");
             TestKit::WriteFile(f + "/a(2).txt", "mine too");
         },
         "a(3).txt"},
        {"a folder", [](const QString& f) { QDir(f).mkpath("a.txt"); }, "a(2).txt"},
        {"a link to nowhere", [](const QString& f) { QFile::link(f + "/elsewhere", f + "/a.txt"); }, "a(2).txt"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath("in");
        QDir().mkpath(folder);
        c.stand(folder);
        // Taken before Reserve, so that the comparison below shows any change to what already
        // stood there.
        const auto before = TestKit::Tree(folder);
        auto reserved = FileSystem::ReservedName::Reserve(folder + "/a.txt");
        ASSERT_TRUE(reserved) << c.what << ": " << reserved.error().toStdString();
        EXPECT_EQ((*reserved)->Path(), folder + "/" + c.taken) << c.what;
        // Taking the placeholder out of the listing checks that it is an empty file and leaves a
        // tree that must equal the earlier one.
        auto after = TestKit::Tree(folder);
        EXPECT_EQ(after.take(c.taken), "file:") << c.what;
        EXPECT_EQ(after, before) << c.what;
        // Creating a file through the dangling link would have made its target appear.
        EXPECT_FALSE(QFileInfo::exists(folder + "/elsewhere")) << c.what << ": a link was followed";
    }
}

TEST(UtilsReservedName, OneNameIsNeverHandedOutTwice)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("deep/x.bin");
    // The folder "deep" does not exist yet, so Reserve has to create it. Both results stay alive,
    // so the second call meets the first one's placeholder and moves on to x(2).bin.
    auto first = FileSystem::ReservedName::Reserve(path);
    auto second = FileSystem::ReservedName::Reserve(path);
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)->Path(), path);
    EXPECT_EQ((*second)->Path(), dir.filePath("deep/x(2).bin"));
}

TEST(UtilsReservedName, PlaceholderGoesUnlessTheDownloadReplacedIt)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath("done.txt");
    const QString dropped = dir.filePath("failed.txt");
    {
        auto done = FileSystem::ReservedName::Reserve(kept);
        auto failed = FileSystem::ReservedName::Reserve(dropped);
        ASSERT_TRUE(done && failed);
        // What a finished download does: a complete file renamed over it,
        // here an empty one as a zero-byte object gives.
        TestKit::WriteFile(dir.filePath("part"), "");
        // The rename puts a different file at the reserved name. Both are empty, so size alone
        // cannot tell the finished download from the placeholder.
        ASSERT_EQ(std::rename(QFile::encodeName(dir.filePath("part")).constData(), QFile::encodeName(kept).constData()),
                  0);
    }
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo::exists(dropped));
}

} // namespace
