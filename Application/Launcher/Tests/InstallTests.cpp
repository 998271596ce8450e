// Installing a hot-update package into a temporary application folder.
#include "Identity.h"
#include "Launcher.h"
#include "UpdaterLog.h"
#include "ZipMaker.h"

#include <Platform/Paths.h>
#include <Platform/SingleInstance.h>

#include "Support/Files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using TestZip::Item;

// Gives each test its own application folder inside a temporary one. The pending package lies in
// the user's cache folder instead, which does not go away with the temporary folder and so is
// cleared before and after each test.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = dir.path() + "/app";
        QDir().mkpath(app);
        // Resolves links in the temporary path. The folder has to exist by now, because
        // canonicalFilePath() is empty for a missing one.
        app = QFileInfo(app).canonicalFilePath();
        log = std::make_unique<Launcher::UpdaterLog>(app);
        // A run that ended before its TearDown may have left a package here, which the next test
        // would then install.
        QDir(Platform::Paths::CacheDir("HotUpdate")).removeRecursively();
    }
    void TearDown() override { QDir(Platform::Paths::CacheDir("HotUpdate")).removeRecursively(); }

    // Where the host leaves them: the user's cache folder.
    static QString Pkg() { return Platform::Paths::CacheDir("HotUpdate/pkg"); }
    static QString Dat() { return Platform::Paths::CacheDir("HotUpdate/dat"); }

    // A package and its checksum as the host leaves them; the checksum text is
    // the right one unless given.
    void Offer(const QList<Item>& items, const QByteArray& checksum = {}, bool store = false)
    {
        QDir().mkpath(Platform::Paths::CacheDir("HotUpdate"));
        ASSERT_TRUE(TestZip::Write(Pkg(), items, store));
        // Hashed from the file as read back, so the checksum covers the very bytes the installer
        // will find.
        const QByteArray md5 = QCryptographicHash::hash(TestKit::ReadFile(Pkg()), QCryptographicHash::Md5).toHex();
        // Tests for null, not empty: QByteArray("") is empty but not null, so a test can offer an
        // empty checksum file, while the default {} picks the real md5.
        TestKit::WriteFile(Dat(), checksum.isNull() ? md5 : checksum);
    }

    void Install() { Launcher::InstallHotUpdate(app, "Vendrel", *log); }

    // The log's messages, without their time stamps.
    QStringList Lines() const
    {
        QStringList lines;
        const QString text = QString::fromUtf8(TestKit::ReadFile(log->FilePath()));
        // The pattern is as long as the stamp it formats, 26 characters with brackets and the
        // trailing space, so its size serves as the cut.
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
            lines << line.mid(QStringLiteral("[yyyy-MM-dd hh:mm:ss.zzz] ").size());
        return lines;
    }

    // Every path below the folder with its bytes (links as their targets).
    QMap<QString, QByteArray> Tree() const
    {
        QMap<QString, QByteArray> tree;
        // Hidden and System bring in dot files and broken links, so leftovers of an installation
        // show up in a comparison. Links are not followed, since FollowSymlinks is not given.
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            // Asked before isDir(), which follows links and would record a link to a folder as
            // "dir".
            if (info.isSymLink())
                tree[path] = "link:" + info.symLinkTarget().toUtf8();
            else
                tree[path] = info.isDir() ? QByteArray("dir") : TestKit::ReadFile(path);
        }
        return tree;
    }

    // Members are destroyed in reverse order, so the log closes its file before the temporary
    // folder is removed.
    QTemporaryDir dir;
    QString app;
    std::unique_ptr<Launcher::UpdaterLog> log;
};

TEST_F(InstallTest, NothingPendingLogsOneLine)
{
    Install();
    EXPECT_EQ(Lines(), QStringList{"没有热更新"});
    // The part between the two ends is the time of the first line in milliseconds, which the test
    // cannot know.
    EXPECT_TRUE(log->FilePath().startsWith(app + "/logs/updater."));
    EXPECT_TRUE(log->FilePath().endsWith(".log"));
}

// Covers a replaced file, a folder entry, a large file, a backslash in a name and both kinds of
// mode in one package, then checks the log line by line.
TEST_F(InstallTest, GoodPackageIsInstalledAndRemoved)
{
    // 3 MiB and 5 bytes of random data: it hardly compresses and does not end on a round block
    // size, so a lost or cut tail would show.
    QByteArray big(3 * 1024 * 1024 + 5, Qt::Uninitialized);
    for (char& c : big)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    TestKit::WriteFile(app + "/VendrelTrayDock", "old host");
    // The package's own entry has the default mode 0644, so an executable result can only come
    // from this bit on the old file.
    QFile::setPermissions(app + "/VendrelTrayDock", QFile::permissions(app + "/VendrelTrayDock") | QFile::ExeOwner);
    TestKit::WriteFile(app + "/keep.txt", "untouched");

    // The name "tools\\tool" uses a backslash and has no folder entry before it; it must still
    // arrive as "tool" inside a new folder "tools".
    Offer({{"VendrelTrayDock", "new host"},
           {"plugins/", {}, Item::Kind::Dir, 0755},
           {"plugins/big.bin", big},
           {"tools\\tool", "tool", Item::Kind::File, 0755}});
    Install();

    EXPECT_EQ(TestKit::ReadFile(app + "/VendrelTrayDock"), "new host");
    EXPECT_TRUE(QFileInfo(app + "/VendrelTrayDock").isExecutable()); // kept from what it replaced
    EXPECT_EQ(TestKit::ReadFile(app + "/plugins/big.bin"), big);
    EXPECT_EQ(TestKit::ReadFile(app + "/tools/tool"), "tool");
    EXPECT_TRUE(QFileInfo(app + "/tools/tool").isExecutable());
    EXPECT_FALSE(QFileInfo(app + "/plugins/big.bin").isExecutable());
    EXPECT_EQ(TestKit::ReadFile(app + "/keep.txt"), "untouched");
    EXPECT_FALSE(QFile::exists(Pkg()));
    EXPECT_FALSE(QFile::exists(Dat()));

    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("期待的md5 " + Dat() + " => "));
    EXPECT_TRUE(lines[1].startsWith("真实的md5 " + Pkg() + " => "));
    // Everything after the first " => " is the md5 itself; the paths before it differ.
    EXPECT_EQ(lines[0].section(" => ", 1), lines[1].section(" => ", 1));
    EXPECT_EQ(lines[2], "开始解压缩热更新包");
    EXPECT_EQ(lines[3], "删除文件: " + Pkg() + " 1");
    EXPECT_EQ(lines[4], "删除文件: " + Dat() + " 1");
    EXPECT_EQ(lines[5], "更新完成");
}

TEST_F(InstallTest, ChecksumsThatDoNotMatchExactlyAreRefused)
{
    const QList<Item> items{{"VendrelTrayDock", "new host"}};
    // The probe holds the same items, written the same way as the offered package, so its md5 is
    // the base for the near misses below.
    TestZip::Write(dir.path() + "/probe.zip", items);
    const QByteArray md5 =
        QCryptographicHash::hash(TestKit::ReadFile(dir.path() + "/probe.zip"), QCryptographicHash::Md5).toHex();
    // The first three differ from the md5 only in letter case or one trailing character, so a
    // comparison that trims or ignores case would let them through.
    for (const QByteArray& checksum : {md5.toUpper(), md5 + "\n", md5 + " ", QByteArray(""), QByteArray("0")}) {
        Offer(items, checksum);
        Install();
        EXPECT_EQ(Lines().last(), "md5不相同 不执行热更新") << checksum.constData();
        // A refused package stays in the cache folder; the next round's Offer writes over both
        // files.
        EXPECT_TRUE(QFile::exists(Pkg()));
        EXPECT_TRUE(QFile::exists(Dat()));
        EXPECT_FALSE(QFile::exists(app + "/VendrelTrayDock"));
    }
}

TEST_F(InstallTest, EscapingOrLinkedEntriesLeaveTheFolderAsItWas)
{
    // Lies beside the application folder, and "linked" inside that folder points to it.
    // "linked/evil" would thus land outside although its name holds no "..".
    const QString outside = dir.path() + "/outside";
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, app + "/linked"));
    TestKit::WriteFile(app + "/VendrelTrayDock", "old host");

    log->Write("start"); // the log's folder exists before the first snapshot
    // "a/../../evil" goes down one folder and up two, ending one above the target. "c:evil" has a
    // drive letter but no slash. The last two names look harmless and are caught only by where
    // they resolve to.
    const QList<Item> bad[] = {
        {{"../evil", "x"}},
        {{"a/../../evil", "x"}},
        {{"..\\evil", "x"}},
        {{"/tmp/evil", "x"}},
        {{"C:/evil", "x"}},
        {{"c:evil", "x"}},
        {{"link", "../outside", Item::Kind::Symlink}},
        {{"linked/evil", "x"}},
        {{"linked/", {}, Item::Kind::Dir}},
    };
    for (const auto& items : bad) {
        // A good entry first: nothing may be written before the bad one is seen.
        QList<Item> withGood{{"VendrelTrayDock", "new host"}, {"new/dir/file", "n"}};
        withGood << items;
        Offer(withGood);
        // Taken after Offer and right before Install, so a difference can only come from the
        // installation.
        const auto before = Tree();
        Install();
        EXPECT_EQ(Lines().last(), "解压缩失败") << items[0].name.toStdString();
        const auto after = Tree();
        // The log gains lines with each installation, so it is left out of both snapshots; all
        // else must match byte for byte.
        QMap<QString, QByteArray> afterWithoutLog = after;
        afterWithoutLog.remove(log->FilePath());
        QMap<QString, QByteArray> beforeWithoutLog = before;
        beforeWithoutLog.remove(log->FilePath());
        EXPECT_EQ(afterWithoutLog, beforeWithoutLog) << items[0].name.toStdString();
        EXPECT_TRUE(QDir(outside).isEmpty());
    }
}

TEST_F(InstallTest, BrokenDataLeavesTheFolderAsItWas)
{
    TestKit::WriteFile(app + "/VendrelTrayDock", "old host");
    QByteArray payload(200000, 'a');
    // Stored, not deflated, so that the payload's bytes appear in the zip as they are and can be
    // found and changed.
    Offer({{"VendrelTrayDock", "new host"}, {"sub/payload.bin", payload}}, {}, true);
    // Damage the stored payload so its CRC no longer matches, then give the matching checksum.
    QByteArray zip = TestKit::ReadFile(Pkg());
    const int at = zip.indexOf(QByteArray(1000, 'a'));
    ASSERT_GE(at, 0);
    // The run found starts at `at` and is at least 1000 bytes long, so offset 500 is inside the
    // payload. The zip keeps its size and structure; only the CRC can tell.
    zip[at + 500] = 'b';
    TestKit::WriteFile(Pkg(), zip);
    // Without a new checksum the package would be refused at the md5 comparison and never reach
    // the extraction.
    TestKit::WriteFile(Dat(), QCryptographicHash::hash(zip, QCryptographicHash::Md5).toHex());

    Install();
    EXPECT_EQ(Lines().last(), "解压缩失败");
    EXPECT_EQ(TestKit::ReadFile(app + "/VendrelTrayDock"), "old host");
    EXPECT_FALSE(QFile::exists(app + "/sub"));
    const QStringList left = QDir(app).entryList(QDir::Files);
    EXPECT_EQ(left, QStringList{"VendrelTrayDock"});
}

TEST_F(InstallTest, RunningHostLeavesEverythingAndLogsNothing)
{
    Offer({{"VendrelTrayDock", "new host"}});
    // The test itself takes the host's lock, which is all a running host is to the launcher here.
    Platform::SingleInstance host(TrayDock::HostLockName("Vendrel"));
    ASSERT_TRUE(host.TryLock());
    Install();
    // The path is empty until the first line is written, so this shows that nothing was logged.
    EXPECT_TRUE(log->FilePath().isEmpty());
    EXPECT_FALSE(QDir(app + "/logs").exists());
    EXPECT_TRUE(QFile::exists(Pkg()));
    EXPECT_FALSE(QFile::exists(app + "/VendrelTrayDock"));
}

TEST_F(InstallTest, MissingHostIsLoggedAtStart)
{
    // The application folder is still empty, so there is no host to start.
    Launcher::StartHost(app, "Vendrel", *log);
    ASSERT_EQ(Lines().size(), 1);
    EXPECT_TRUE(Lines()[0].startsWith("启动失败"));
}

} // namespace

// A failure in the last step, the renames: the file "d" cannot take its
// place because by then "d" is a folder holding "d/e". The replaced host
// comes back from its backup and the folders made for the package go.
TEST_F(InstallTest, RenameFailureRestoresTheOldFiles)
{
    TestKit::WriteFile(app + "/VendrelTrayDock", "old host");
    ASSERT_TRUE(QFile::setPermissions(app + "/VendrelTrayDock",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Creates the "logs" folder before the snapshot; only the log file itself is taken out of the
    // comparison.
    log->Write("start");
    Offer({{"VendrelTrayDock", "new host"}, {"new/first", "n"}, {"d", "file"}, {"d/e", "x"}});
    QMap<QString, QByteArray> before = Tree();
    before.remove(log->FilePath());

    Install();
    EXPECT_EQ(Lines().last(), "解压缩失败");
    QMap<QString, QByteArray> after = Tree();
    after.remove(log->FilePath());
    EXPECT_EQ(after, before);
    // Tree() compares bytes and not modes, so the mode is checked apart. 0x7000 covers just the
    // three owner bits; Qt may also report the same rights for the current user.
    EXPECT_EQ(QFile::permissions(app + "/VendrelTrayDock") & 0x7000,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
