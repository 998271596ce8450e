/*
 * Exercises a file-backed settings store that several objects, threads and processes may share,
 * and then the reader that cleans up raw texts taken from it. Persistence is checked from outside:
 * a second object opened on the same path, the file's inode number, or its permission bits. Tests
 * of file handling work on a path in a QTemporaryDir. Two tests go through Settings::Instance(),
 * whose file outlives them, so they keep to group names of their own.
 */
#include "Utils/ServiceSettingsReader.h"
#include "Utils/Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <thread>
#include <sys/stat.h>
#include <vector>

TEST(UtilsSettings, KeepsTextsAcrossInstancesAndGivesEmptyWhenAbsent)
{
    Settings* settings = Settings::Instance();
    EXPECT_EQ(settings, Settings::Instance());
    // The singleton's file lies under the directory the environment names, so a test run has to
    // point the variable at a place it may write to.
    EXPECT_TRUE(settings->FilePath().startsWith(qEnvironmentVariable("DOCK_SETTINGS_DIR")));
    EXPECT_EQ(settings->Get("Vendrel", "Never"), "");

    EXPECT_TRUE(settings->Set("Vendrel", "SavePath", "/tmp/下载"));
    // The same key in a second group: a store that ignored the group would hand "other" back for
    // both.
    EXPECT_TRUE(settings->Set("Ostrick", "SavePath", "other"));
    Settings reopened(settings->FilePath()); // as the next run would
    EXPECT_EQ(reopened.Get("Vendrel", "SavePath"), "/tmp/下载");
    EXPECT_EQ(reopened.Get("Ostrick", "SavePath"), "other");
    // Written through one object and read through the other, so Get can't answer from a copy
    // loaded once at construction.
    EXPECT_TRUE(reopened.Set("Vendrel", "SavePath", "changed"));
    EXPECT_EQ(settings->Get("Vendrel", "SavePath"), "changed");
}

TEST(UtilsSettings, LastUsedPathStartsAtHomeAndIsKept)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath("s.json"));
    EXPECT_EQ(settings.GetLastUsedPath(), QDir::homePath());
    settings.SetLastUsedPath("/data/场景");
    EXPECT_EQ(Settings(dir.filePath("s.json")).GetLastUsedPath(), "/data/场景");
}

TEST(UtilsSettings, ConcurrentWritersFromThreadsAndProcessesLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.json");
    // Four writers with 40 keys each give 160 keys in one group. If a write merged into a stale
    // copy of the file, keys of another writer would vanish.
    constexpr int kPerWriter = 40;

    std::vector<QProcess*> processes;
    for (const char* prefix : {"p1-", "p2-"}) {
        auto* process = new QProcess;
        // The helper takes path, prefix and count. It exits with 2 on a wrong argument count and 1
        // when a Set fails, which the exit code check below reports.
        process->start(UTILS_SETTINGS_WRITER, {path, prefix, QString::number(kPerWriter)});
        processes.push_back(process);
    }
    std::vector<std::thread> threads;
    for (const char* prefix : {"t1-", "t2-"}) {
        // The prefix is captured by value because the loop variable changes while the threads run;
        // the path outlives them, as they are joined below.
        threads.emplace_back([&path, prefix] {
            Settings own(path);
            for (int i = 0; i < kPerWriter; ++i)
                own.Set("G", prefix + QString::number(i), QString::number(i));
        });
    }
    // Joined before the first ASSERT: an early return with a joinable std::thread would terminate
    // the program.
    for (auto& t : threads)
        t.join();
    for (QProcess* process : processes) {
        ASSERT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        delete process;
    }
    Settings check(path);
    for (const char* prefix : {"p1-", "p2-", "t1-", "t2-"})
        for (int i = 0; i < kPerWriter; ++i)
            EXPECT_EQ(check.Get("G", prefix + QString::number(i)), QString::number(i)) << prefix << i;
}

TEST(UtilsSettings, BrokenFileIsSetAsideAndTheStoreGoesOn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    Settings settings(path);
    // Unparsable content reads as an empty store, and the next Set works on a fresh file.
    EXPECT_EQ(settings.Get("A", "b"), "");
    EXPECT_TRUE(settings.Set("A", "b", "c"));
    EXPECT_EQ(settings.Get("A", "b"), "c");
    EXPECT_TRUE(QFile::exists(path + ".broken"));
}

// Owner-only from the first write on, also over a file left readable by
// others and under a permissive umask.
// Hosts store the same values at every start: the file is then left as it
// is (no synced rewrite); a change rewrites it.
TEST(UtilsSettings, StoringTheSameValueLeavesTheFileAsItIs)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("settings.json"));
    Settings store(QFile::decodeName(path));
    ASSERT_TRUE(store.Set("Vendrel", "Skin", "0"));
    struct stat before {};
    ASSERT_EQ(::stat(path.constData(), &before), 0);
    ASSERT_TRUE(store.Set("Vendrel", "Skin", "0"));
    struct stat same {};
    ASSERT_EQ(::stat(path.constData(), &same), 0);
    // A rewrite puts a new file in place of the old one, which shows as another inode number.
    // Equal numbers mean that no replacement took place.
    EXPECT_EQ(same.st_ino, before.st_ino);
    ASSERT_TRUE(store.Set("Vendrel", "Skin", "1"));
    struct stat changed {};
    ASSERT_EQ(::stat(path.constData(), &changed), 0);
    EXPECT_NE(changed.st_ino, before.st_ino);
    EXPECT_EQ(Settings(QFile::decodeName(path)).Get("Vendrel", "Skin"), "1");
}

TEST(UtilsSettings, FileIsOwnerOnlyAlsoWhenRewritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Without a mask the mode the store asks for reaches the disk unfiltered. The mask belongs to
    // the whole process, so the old one is put back after the writes.
    const mode_t oldMask = ::umask(0);
    Settings store(path);
    ASSERT_TRUE(store.Set("Log", "secret", "sealed"));
    // Qt's flags use one hex digit each for owner, user, group and other, and 0x7777 keeps all
    // four. The expected value is 0x6600: read and write for the owner, who is also the current
    // user, nothing for the rest.
    EXPECT_EQ(QFile::permissions(path) & 0x7777, ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser);
    ASSERT_TRUE(
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther | QFileDevice::ReadGroup));
    ASSERT_TRUE(store.Set("Log", "secret", "sealed again"));
    store.SetLastUsedPath("/tmp");
    ::umask(oldMask);
    EXPECT_EQ(QFile::permissions(path) & 0x7777, ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(store.Get("Log", "secret"), "sealed again");
}

// The reader behind every module's service settings: the module's default
// for an empty setting, trimmed texts, a scheme only where none is named.
TEST(UtilsSettings, ServiceSettingsReaderTakesTheDefaultForAnEmptySetting)
{
    Settings* settings = Settings::Instance();
    // Built before the values are set, so the reader has to look a setting up at the time of the
    // call.
    const ServiceSettingsReader reader("ReaderGroup");
    ASSERT_TRUE(settings->Set("ReaderGroup", "Host", "  "));
    EXPECT_EQ(reader.Text("Host", "default.example.com"), "default.example.com");
    ASSERT_TRUE(settings->Set("ReaderGroup", "Host", " host.example.com "));
    EXPECT_EQ(reader.Text("Host", "default.example.com"), "host.example.com");

    struct PortCase {
        const char* text;
        int port;
    };
    // Ports run from 1 to 65535: 0 and 65536 lie just outside and fall back to 10010, as do empty
    // and non-numeric texts.
    for (const PortCase& c : {PortCase{"", 10010}, PortCase{"8000", 8000}, PortCase{"0", 10010},
                              PortCase{"65536", 10010}, PortCase{"x", 10010}}) {
        ASSERT_TRUE(settings->Set("ReaderGroup", "Port", c.text));
        EXPECT_EQ(reader.Port("Port", 10010), c.port) << c.text;
    }

    // Just the word "true" switches a flag on, trimmed and in any case; "1" does not.
    for (const char* text : {"", "false", "1"}) {
        ASSERT_TRUE(settings->Set("ReaderGroup", "Tls", text));
        EXPECT_FALSE(reader.Flag("Tls")) << text;
    }
    ASSERT_TRUE(settings->Set("ReaderGroup", "Tls", " TRUE "));
    EXPECT_TRUE(reader.Flag("Tls"));

    struct SiteCase {
        const char* text;
        const char* site;
    };
    for (const SiteCase& c :
         {SiteCase{"", "http://www.example.com"}, SiteCase{"web.example.com//", "http://web.example.com"},
          SiteCase{"https://web.example.com/", "https://web.example.com"}}) {
        ASSERT_TRUE(settings->Set("ReaderGroup", "Site", c.text));
        EXPECT_EQ(reader.Site("Site", "www.example.com/", "http://"), c.site) << c.text;
    }
}
