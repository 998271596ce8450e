// FolderOwner on real folders of the test's own user: what makes a folder,
// or a folder on the way down to it, not one to take.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <Utils/FolderOwner.h>

#include <sys/stat.h>

namespace {

bool MakeFolder(const QString& path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return QDir().mkpath(path) && ::chmod(name.constData(), mode) == 0;
}

TEST(FolderOwnerTest, EveryFolderBelowTheRootMustBeARealFolderOfOursClosedToOthers)
{
    QTemporaryDir root;
    const QString r = root.path();
    // The root itself is taken as it is, like the temporary folder.
    ASSERT_EQ(::chmod(QFile::encodeName(r).constData(), 01777), 0);
    ASSERT_TRUE(MakeFolder(r + "/a/b", 0755));
    ASSERT_TRUE(MakeFolder(r + "/group/b", 0775));
    ASSERT_TRUE(MakeFolder(r + "/group", 0775));
    ASSERT_TRUE(MakeFolder(r + "/open/b", 0755));
    ASSERT_TRUE(MakeFolder(r + "/open", 0777));
    ASSERT_TRUE(QFile::link(r + "/a", r + "/link"));
    QFile file(r + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::mkfifo(QFile::encodeName(r + "/pipe").constData(), 0644), 0);

    struct Case {
        QString root;
        QString folder;
        bool taken;
    };
    const QList<Case> cases{
        {r, r + "/a", true},
        {r, r + "/a/b", true},
        {r, r + "/a/b/", true},
        {r + "/", r + "/a/./b", true},
        {r, r + "/group/b", true},
        {r, r + "/open", false},
        {r, r + "/open/b", false},
        {r, r + "/link", false},
        {r, r + "/link/b", false},
        {r, r + "/file", false},
        {r, r + "/pipe", false},
        {r, r + "/missing", false},
        {r, r, false},
        {r, r + "/a/../..", false},
        {r + "/a", r + "/group/b", false},
        {r, "a/b", false},
        {"", r + "/a", false},
    };
    for (const auto& c : cases) {
        const auto checked = FolderOwner::CheckBelow(c.root, c.folder);
        EXPECT_EQ(checked.has_value(), c.taken) << c.root.toStdString() << " " << c.folder.toStdString();
        if (!checked) {
            EXPECT_FALSE(checked.error().isEmpty());
        }
    }
    // The root may be reached through a link; below it nothing may.
    ASSERT_TRUE(QFile::link(r, root.path() + "-link"));
    EXPECT_TRUE(FolderOwner::CheckBelow(root.path() + "-link", r + "/a/b").has_value());
    EXPECT_FALSE(FolderOwner::CheckBelow(r, root.path() + "-link/a/b").has_value());
    QFile::remove(root.path() + "-link");
}

} // namespace
