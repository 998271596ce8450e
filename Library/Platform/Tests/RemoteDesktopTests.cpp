/*
 * Checks what is needed to start a remote desktop client: choosing the program, its arguments,
 * standard input and environment, and writing the connection file. The password lies sealed in the
 * connection text and is deciphered by StandardInput, while the arguments hold just the file and
 * fixed options. The fixture points PATH, the key file and the data root into one temporary
 * folder, so the tests do not depend on the clients, keys or folders of the machine.
 */
#include "Platform/DataProtection.h"
#include "Platform/Paths.h"
#include "Platform/RemoteDesktop.h"

#include "Support/Files.h"
#include "TempEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <vector>

#include <sys/stat.h>

namespace RemoteDesktop = Platform::RemoteDesktop;

namespace {

class RemoteDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.path() + "/bin");
        // PATH holds nothing but this folder, so an xfreerdp installed on the machine is not
        // found; a test adds the programs it needs with Program.
        path = std::make_unique<ScopedEnv>("PATH", QFile::encodeName(dir.path() + "/bin"));
        key = std::make_unique<ScopedEnv>("DOCK_KEY_FILE", QFile::encodeName(dir.path() + "/protect.key"));
        data = std::make_unique<ScopedEnv>("DOCK_DATA_ROOT", QFile::encodeName(dir.path() + "/data"));
    }
    // Writes a stub that is looked up but not run. With executable false it becomes a file that
    // Client must reject.
    QString Program(const QString& name, bool executable = true) const
    {
        const QString file = dir.path() + "/bin/" + name;
        QFile program(file);
        EXPECT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        if (executable)
            program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return file;
    }
    // The password line as the connection file carries it.
    static QString Sealed(const QByteArray& utf16)
    {
        // Protect works with the key file set by the fixture, so StandardInput can decipher the
        // result within the same test.
        return "password 51:b:" +
               QString::fromLatin1(Platform::DataProtection::Protect(utf16).value().toHex().toUpper());
    }

    QTemporaryDir dir;
    std::unique_ptr<ScopedEnv> path, key, data;
};

TEST_F(RemoteDesktopTest, TheClientIsTheSettingElseXfreerdpOnPath)
{
    // bin is still empty at this point, so these checks must come before the first call of
    // Program.
    EXPECT_FALSE(RemoteDesktop::Client("").has_value());
    EXPECT_TRUE(RemoteDesktop::Client("").error().contains("未配置远程桌面客户端"));
    const QString xfreerdp = Program("xfreerdp");
    EXPECT_EQ(RemoteDesktop::Client("").value(), xfreerdp);
    EXPECT_EQ(RemoteDesktop::Client("  ").value(), xfreerdp);

    const QString other = Program("other-rdp");
    EXPECT_EQ(RemoteDesktop::Client("other-rdp").value(), other) << "a name is looked up on PATH";
    EXPECT_EQ(RemoteDesktop::Client(other).value(), other);
    EXPECT_FALSE(RemoteDesktop::Client(Program("plain-file", false)).has_value()) << "not executable";
    EXPECT_FALSE(RemoteDesktop::Client(dir.path() + "/bin").has_value()) << "a folder";
    EXPECT_TRUE(RemoteDesktop::Client("missing").error().contains("missing"));
}

TEST_F(RemoteDesktopTest, ArgumentsNeverCarryThePassword)
{
    // /from-stdin:force makes the client read the password from standard input, since a command
    // line shows up in the process list. /cert:tofu accepts a server's certificate on first use
    // and holds later connections to it.
    EXPECT_EQ(RemoteDesktop::Arguments("/x/1.2.3.4.rdp"),
              QStringList({"/x/1.2.3.4.rdp", "/from-stdin:force", "/cert:tofu"}));
}

TEST_F(RemoteDesktopTest, StandardInputIsTheDecipheredPasswordOnOneLine)
{
    // The length is given because the text contains zero bytes. The six bytes are three UTF-16
    // little-endian units, 70 00, 77 00 and 57 5B, and must come out as pw字 in UTF-8.
    const QByteArray utf16("p\0w\0\x57\x5b", 6);
    const QString text = "auto connect:i:1\n" + Sealed(utf16) + "\nuse multimon:i:1";
    EXPECT_EQ(RemoteDesktop::StandardInput(text).value(), QByteArray("pw字\n"));
    // An empty or absent password is no error and still gives an empty line.
    EXPECT_EQ(RemoteDesktop::StandardInput("password 51:b:\nx").value(), QByteArray("\n"));
    EXPECT_EQ(RemoteDesktop::StandardInput("no password line").value(), QByteArray("\n"));
    EXPECT_FALSE(RemoteDesktop::StandardInput("password 51:b:00FF00").has_value()) << "not sealed by this user";
}

TEST_F(RemoteDesktopTest, EachNodeKeyHasAPrivateTrustFolder)
{
    const QString first = RemoteDesktop::TrustFolder("task-1");
    EXPECT_TRUE(first.startsWith(dir.path() + "/data/"));
    // TrustFolder creates the folder as well as naming it.
    EXPECT_TRUE(QFileInfo(first).isDir());
    EXPECT_EQ(QFileInfo(first).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(RemoteDesktop::TrustFolder("task-1"), first);
    EXPECT_NE(RemoteDesktop::TrustFolder("task-2"), first);
    EXPECT_NE(RemoteDesktop::TrustFolder("../../x"), first);
    EXPECT_TRUE(RemoteDesktop::TrustFolder("../../x").startsWith(dir.path() + "/data/")) << "named by a hash";
    // FreeRDP keeps accepted certificates below XDG_CONFIG_HOME, so a folder for each key keeps
    // what was accepted for one node from counting for another.
    EXPECT_EQ(RemoteDesktop::Environment("task-1").value("XDG_CONFIG_HOME"), first);
}

TEST_F(RemoteDesktopTest, ConnectionFilesArePrivateToTheUser)
{
    const QString folder = RemoteDesktop::ConnectionFolder();
    EXPECT_EQ(folder, Platform::Paths::CacheDir("rdp"));
    EXPECT_TRUE(folder.startsWith(dir.path() + "/data/")) << "per user, not the application folder";
    // lstat looks at the entry itself, so a link still in place would not pass with the mode of
    // its target. -1 stands for an entry that cannot be read.
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    // The links below lead here. Nothing may be written through them, so after each case the
    // folder must still hold just keep.txt with its old text.
    const QString victim = dir.path() + "/victim";
    QDir().mkpath(victim);
    TestKit::WriteFile(victim + "/keep.txt", "keep");

    // before sets up what the write finds in its way, and written tells whether it should succeed
    // all the same.
    struct Case {
        const char* name;
        std::function<void()> before;
        bool written;
    };
    const std::vector<Case> cases = {
        {"no folder yet", [] {}, true},
        {"an open folder is closed",
         [&] {
             QDir().mkpath(folder);
             QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadOther | QFileDevice::ExeOther);
         },
         true},
        {"an earlier file open to all is replaced",
         [&] {
             QDir().mkpath(folder);
             QFile file(folder + "/1.2.3.4.rdp");
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // One byte longer than the new text, 23 against 22, so overwriting without truncating
             // would leave a letter at the end.
             file.write("old old old old old old");
             file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
         },
         true},
        {"a link in the file's place",
         [&] {
             QDir().mkpath(folder);
             // A link in the file's place has to give way to a regular file, while a link in the
             // folder's place, in the next case, makes the write fail.
             ASSERT_TRUE(QFile::link(victim + "/keep.txt", folder + "/1.2.3.4.rdp"));
         },
         true},
        {"a link in the folder's place",
         [&] {
             QDir().mkpath(QFileInfo(folder).absolutePath());
             ASSERT_TRUE(QFile::link(victim, folder));
         },
         false},
        {"a file in the folder's place",
         [&] {
             QDir().mkpath(QFileInfo(folder).absolutePath());
             QFile file(folder);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false},
    };
    for (const auto& c : cases) {
        // The case before may have left a link, a file or a folder. remove takes away a link or a
        // file and fails on a real folder, which the next call clears; going first, it keeps that
        // call from emptying victim through a link.
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        c.before();
        const auto written = RemoteDesktop::WriteConnectionFile("1.2.3.4.rdp", "full address:s:1.2.3.4");
        EXPECT_EQ(written.has_value(), c.written) << c.name;
        if (written) {
            EXPECT_EQ(*written, folder + "/1.2.3.4.rdp") << c.name;
            EXPECT_EQ(modeOf(folder), 0700) << c.name;
            EXPECT_EQ(modeOf(*written), 0600) << c.name;
            EXPECT_EQ(TestKit::ReadFile(*written), QByteArray("full address:s:1.2.3.4")) << c.name;
        } else {
            EXPECT_FALSE(written.error().isEmpty()) << c.name;
        }
        EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"keep.txt"})) << c.name;
        EXPECT_EQ(TestKit::ReadFile(victim + "/keep.txt"), QByteArray("keep")) << c.name;
    }
    // The last case left a file in the folder's place. With it gone, the refusals below come from
    // the names alone.
    QFile::remove(folder);
    for (const char* name : {"", ".", "..", "../x.rdp", "a/b.rdp"})
        EXPECT_FALSE(RemoteDesktop::WriteConnectionFile(name, "x").has_value()) << name;
    // This is where ../x.rdp would have landed.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folder).absolutePath() + "/x.rdp"));
}

} // namespace
