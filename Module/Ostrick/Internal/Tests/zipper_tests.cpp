// Zipper with the real 7-Zip program (beside the test binaries in
// "7z/osk_7z") and with a scripted stand-in in a redirected application
// folder for the cases the real program cannot be made to show.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <Utils/Settings.h>

#include "Archive/Archive.h"
#include "Logic/functions.h"
#include "Common/ostrick_timing.h"
#include "Common/zipper.h"
#include "Logic/settings.h"
#include "Support/Files.h"
#include "Support/Processes.h"
#include "Support/Wait.h"

// Every signal this process sends passes here while a test records them:
// the target, the sending thread, and whether the target was then still a
// child of this process that nobody had reaped.
namespace {
// One recorded call of kill(). The sender's thread id is kept because the last test of this file
// compares it with the thread that ran 7-Zip.
struct SentSignal {
    pid_t pid;
    int signal;
    std::thread::id thread;
    bool unreapedChild;
};
// Read by kill() without a lock, hence atomic. The list below has its own mutex because several
// threads may send signals at once.
std::atomic<bool> recordingSignals{false};
std::mutex sentSignalsMutex;
std::vector<SentSignal> sentSignals;
} // namespace

// Carries the C library's own name and linkage, so calls from linked code such as Qt's QProcess
// land here too. It must end in the raw system call: calling kill() again would only recurse.
extern "C" int kill(pid_t pid, int signal)
{
    if (recordingSignals) {
        siginfo_t info{};
        // WNOWAIT leaves an ended child waitable, so looking does not reap it and take the exit
        // status away from its owner. WNOHANG keeps the sender from blocking on a child that still
        // runs.
        const int options = WEXITED | WNOHANG | WNOWAIT;
        // waitid() returns 0 for a child that is running or has ended unreaped, and fails once it
        // is reaped or if it was no child of ours. Process groups (pid below 1) are recorded as
        // false without asking.
        const bool unreaped = pid > 0 && ::waitid(P_PID, static_cast<id_t>(pid), &info, options) == 0;
        std::lock_guard lock(sentSignalsMutex);
        sentSignals.push_back({pid, signal, std::this_thread::get_id(), unreaped});
    }
    return static_cast<int>(::syscall(SYS_kill, pid, signal));
}

namespace {

using namespace std::chrono_literals;

// Round trip through the real program: pack, test, then unpack over an existing file, with
// non-ASCII names in folders and files.
TEST(ZipperReal, PacksTestsAndExtractsChineseNamesInBothFormats)
{
    ASSERT_TRUE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/7z/osk_7z"));
    QTemporaryDir dir;
    TestKit::WriteFile(dir.filePath("scene/场景.max"), "scene data");
    TestKit::WriteFile(dir.filePath("scene/贴图/纹理.png"), QByteArray(5000, 't'));
    for (const QString format : {"zip", "7z"}) {
        SCOPED_TRACE(format.toStdString());
        const QString archive = dir.filePath("pack." + format);
        // Not a valid archive, so 7-Zip could not add to it: compress() succeeds only if the old
        // file is out of the way first.
        TestKit::WriteFile(archive, "an old archive to be replaced");
        Zipper packer(archive, dir.filePath("scene/*"), format);
        ASSERT_TRUE(packer.compress()) << packer.errorString();
        // Reading passes "zip" for the 7z pack as well, so the format argument must not decide how
        // an existing archive is opened.
        Zipper tester(archive, "", "zip");
        EXPECT_TRUE(tester.test()) << tester.errorString();

        const QString out = dir.filePath("out-" + format);
        // Lies where an entry will land. Extraction has to overwrite it without stopping to ask,
        // or the content check below finds "stale".
        TestKit::WriteFile(out + "/场景.max", "stale");
        Zipper unpacker(archive, out, "zip");
        ASSERT_TRUE(unpacker.extract()) << unpacker.errorString();
        EXPECT_EQ(TestKit::ReadFile(out + "/场景.max"), "scene data");
        EXPECT_EQ(QFileInfo(out + "/贴图/纹理.png").size(), 5000);
    }
}

// "退出" kills the host outright while a worker thread packs: 7-Zip, and the
// group that holds it, end with the host.
TEST(ZipperReal, SevenZipEndsWithAKilledHost)
{
    QTemporaryDir dir;
    // Far too big to pack in time, and sparse, so it takes no room.
    QFile big(dir.filePath("scene/big.bin"));
    QDir().mkpath(dir.filePath("scene"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 64 GiB. The cast comes before the shift because 64 << 30 does not fit in an int.
    ASSERT_TRUE(big.resize(qint64(64) << 30));
    big.close();

    // The host: a copy of this process packing on a worker thread.
    const pid_t host = ::fork();
    ASSERT_GE(host, 0);
    // The child leaves by SIGKILL or _exit(), neither of which runs destructors, so its copy of
    // dir cannot delete the folder the parent still uses.
    if (host == 0) {
        std::thread worker([&] {
            Zipper packer(dir.filePath("pack.7z"), dir.filePath("scene/*"), "7z");
            packer.compress();
        });
        worker.join();
        ::_exit(0);
    }
    // With one 7-Zip found, owned[0] is its process id and owned[1], added after the wait, the id
    // of its process group.
    QList<pid_t> owned;
    const bool packing = TestKit::WaitFor([&] {
        owned = TestKit::ChildrenNamed(host, "osk_7z");
        return !owned.isEmpty();
    });
    // The group can be looked up only while 7-Zip is alive, so this has to come before the host is
    // killed.
    if (packing)
        owned << TestKit::ProcessGroup(owned[0]);
    ::kill(host, SIGKILL);
    int status = 0;
    // The host is reaped before packing is asserted, so a run in which 7-Zip never started leaves
    // no zombie behind.
    ASSERT_EQ(::waitpid(host, &status, 0), host);
    ASSERT_TRUE(packing) << "7-Zip never ran";
    // fork() keeps the parent's process group, so getpgrp() of this process is the host's group
    // too.
    EXPECT_NE(owned[1], ::getpgrp()) << "7-Zip runs in the host's group";
    // A group's id is the process id of its founder, so the holder of the group can be waited for
    // like any other process.
    EXPECT_TRUE(TestKit::WaitFor([&] { return TestKit::ProcessGone(owned[0]) && TestKit::ProcessGone(owned[1]); }))
        << "7-Zip outlived the host";
    // If the expectation above failed, 7-Zip would go on packing 64 GiB after the test; this ends
    // it.
    TestKit::KillLeftovers({owned[0]});
}

TEST(ZipperReal, AFailedRunSaysWhy)
{
    QTemporaryDir dir;
    TestKit::WriteFile(dir.filePath("bad.zip"), "not an archive");
    Zipper zipper(dir.filePath("bad.zip"), dir.filePath("out"), "zip");
    EXPECT_FALSE(zipper.extract());
    EXPECT_FALSE(zipper.errorString().empty());
}

TEST(ZipperReal, AHostileArchiveWritesNothingOutsideTheDestination)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath("root/dest");
    const QString outside = dir.filePath("root/outside");
    QDir().mkpath(dest);
    QDir().mkpath(outside);
    for (bool sevenZip : {false, true}) {
        SCOPED_TRACE(sevenZip ? "7z" : "zip");
        const QString archive = dir.filePath(sevenZip ? "hostile.7z" : "hostile.zip");
        // Each entry tries another way out: a parent path, an absolute path, and a link to the
        // outside folder followed by a file written through that link. The plain last entry gives
        // extraction something harmless to write.
        TestKit::MakeArchive(archive,
                             {{"../escaped.txt", "x"},
                              {(dir.filePath("root/outside") + "/absolute.txt").toStdString(), "x"},
                              {"link", "", S_IFLNK, "../outside"},
                              {"link/through.txt", "x"},
                              {"fine.txt", "fine"}},
                             sevenZip);
        Zipper zipper(archive, dest, "zip");
        // The result is left unchecked on purpose: this test is about where files land, whether
        // the archive is refused or partly unpacked.
        zipper.extract();
        EXPECT_TRUE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("root/escaped.txt")));
        // The 7z round must start from an empty folder, not from what the zip round may have left.
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
    }
}

QString sevenZip()
{
    return QCoreApplication::applicationDirPath() + "/7z/osk_7z";
}

// Limits of the settings for the life of the object.
class LimitsSet {
public:
    // The destructor writes an empty value instead of the one found before, so two objects for the
    // same key must not be nested: the inner one would end the outer one's limit.
    LimitsSet(const QString& key, const QString& value)
        : key(key)
    {
        EXPECT_TRUE(Settings::Instance()->Set("Limits", key, value));
    }
    ~LimitsSet() { Settings::Instance()->Set("Limits", key, ""); }

private:
    QString key;
};

// A zip whose last entry is damaged after two good ones: 7-Zip writes the
// good ones before it meets the damage.
void makeDamagedZip(const QString& archive, const QString& work)
{
    // Called from a test, an ASSERT in this helper ends only the helper; the test itself goes on.
    // The name z_bad.txt sorts after the two good files.
    TestKit::WriteFile(work + "/src/a.txt", "new a");
    TestKit::WriteFile(work + "/src/b.txt", "new b");
    TestKit::WriteFile(work + "/src/z_bad.txt", "DAMAGED-CONTENT-0123456789");
    QProcess pack;
    // -mx0 stores without compressing, so the text of the last file stands in the archive byte for
    // byte and can be searched for.
    pack.start(sevenZip(), {"a", "-tzip", "-mx0", archive, work + "/src/*"});
    ASSERT_TRUE(pack.waitForFinished());
    ASSERT_EQ(pack.exitCode(), 0) << pack.readAll().toStdString();
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const int at = bytes.indexOf("DAMAGED-CONTENT");
    ASSERT_GE(at, 0);
    // One byte changes and the length stays the same: headers and offsets still fit, and just the
    // checksum of z_bad.txt no longer matches.
    bytes[at] = 'X';
    // readAll() left the position at the end, where a write would append a second copy instead of
    // replacing the bytes.
    file.seek(0);
    file.write(bytes);
}

// Every refusal leaves the destination (and what lies beside it) exactly as
// it was: no half-written entry, no replaced file, no staging folder.
TEST(ZipperReal, AHostileArchiveLeavesTheDestinationAsItWas)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath("root/dest");
    const QString outside = dir.filePath("root/outside");
    TestKit::WriteFile(dest + "/a.txt", "old a");
    TestKit::WriteFile(dest + "/keep/c.txt", "old c");
    TestKit::WriteFile(outside + "/secret.txt", "secret");

    // One refusal: how its archive is made, where it is unpacked, a limit to set for it if any,
    // and a text the error must contain.
    struct Case {
        const char* name;
        std::function<void(const QString& archive)> make;
        QString into; // below dest; empty: dest itself
        const char* limitKey = "";
        const char* limitValue = "";
        const char* error = "";
    };
    using Entries = std::vector<TestKit::ArchiveEntry>;
    // Returns a maker that holds its own copy of the entries, since the braced lists in the table
    // are gone by the time the loop calls it.
    const auto archiveOf = [](Entries entries, bool sevenZipFormat) {
        return [entries, sevenZipFormat](const QString& archive) {
            TestKit::MakeArchive(archive, entries, sevenZipFormat);
        };
    };
    // Three files of 5 + 5 + 1000 = 1010 bytes: too many for the limit of 2 entries, too large for
    // the limit of 500 bytes, and otherwise acceptable, so nothing but the limit can refuse them.
    const Entries good = {{"a.txt", "new a"}, {"sub/b.txt", "new b"}, {"c.txt", std::string(1000, 'c')}};
    const std::vector<Case> cases = {
        {"damaged entry after good ones", [&](const QString& a) { makeDamagedZip(a, dir.filePath("work")); }, ""},
        {"damaged entry into a new sub-folder", [&](const QString& a) { makeDamagedZip(a, dir.filePath("work2")); },
         "[s.max-c-123456]/deeper"},
        {"an existing folder link in the destination", archiveOf({{"a.txt", "new a"}, {"link/x.txt", "x"}}, false), ""},
        {"an archive link leading out (zip)",
         archiveOf({{"a.txt", "new a"}, {"l", "", S_IFLNK, "../../outside"}}, false), ""},
        {"an archive link leading out (7z)", archiveOf({{"a.txt", "new a"}, {"l", "", S_IFLNK, "../../outside"}}, true),
         ""},
        {"an absolute archive link", archiveOf({{"a.txt", "new a"}, {"abs", "", S_IFLNK, "/etc/passwd"}}, false), ""},
        {"over the entry limit", archiveOf(good, false), "", "ArchiveMaxEntries", "2", "条目数超过上限"},
        {"over the byte limit", archiveOf(good, true), "", "ArchiveMaxBytes", "500", "大小超过上限"},
    };
    // Relative to dest, so it points at root/outside. It must exist before the snapshots are
    // taken, as the case that writes link/x.txt goes through it and the link itself has to
    // survive.
    ASSERT_TRUE(QFile::link("../outside", dest + "/link"));
    const auto destBefore = TestKit::Tree(dest);
    const auto outsideBefore = TestKit::Tree(outside);
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extension names neither format, so the archive type has to be found from the
        // content.
        const QString archive = dir.filePath(QString("hostile%1.%2").arg(number++).arg("pkg"));
        c.make(archive);
        // Set after the archive is made and destroyed at the end of each round, so one case's
        // limit does not reach the next.
        std::optional<LimitsSet> limit;
        if (*c.limitKey)
            limit.emplace(c.limitKey, c.limitValue);
        // The sub-folder case names a path that does not exist yet. Comparing the whole of dest
        // afterwards also shows that no empty folder stays behind.
        Zipper zipper(archive, c.into.isEmpty() ? dest : dest + "/" + c.into, "zip");
        EXPECT_FALSE(zipper.extract());
        EXPECT_FALSE(zipper.errorString().empty());
        // find() with an empty text returns 0, so a case that names no error accepts any message;
        // the check above still wants one.
        EXPECT_NE(zipper.errorString().find(c.error), std::string::npos) << zipper.errorString();
        EXPECT_EQ(TestKit::Tree(dest), destBefore);
        EXPECT_EQ(TestKit::Tree(outside), outsideBefore);
    }
}

TEST(ZipperReal, AGoodArchiveReplacesFilesAndLinksInPlace)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath("dest");
    const QString outside = dir.filePath("outside");
    TestKit::WriteFile(dest + "/a.txt", "old a");
    TestKit::WriteFile(dest + "/keep.txt", "kept");
    TestKit::WriteFile(outside + "/secret.txt", "secret");
    // A file link in the destination is replaced, never written through.
    ASSERT_TRUE(QFile::link("../outside/secret.txt", dest + "/b.txt"));
    // Both rounds share dest. The zip round replaces the old files and the file link; the 7z round
    // then has to replace what the first one unpacked, including the link 帧/latest.png.
    for (bool sevenZipFormat : {false, true}) {
        SCOPED_TRACE(sevenZipFormat ? "7z" : "zip");
        const QString archive = dir.filePath(sevenZipFormat ? "good.7z" : "good.zip");
        TestKit::MakeArchive(archive,
                             {{"a.txt", "new a"},
                              {"b.txt", "new b"},
                              {"empty", "", S_IFDIR},
                              {"帧/0001.png", "png"},
                              {"帧/latest.png", "", S_IFLNK, "0001.png"}},
                             sevenZipFormat);
        Zipper zipper(archive, dest, "zip");
        ASSERT_TRUE(zipper.extract()) << zipper.errorString();
        // The whole tree is compared, so a leftover staging folder would fail the test as surely
        // as a missing entry. keep.txt is not in the archive and has to stay.
        EXPECT_EQ(TestKit::Tree(dest), (QMap<QString, QByteArray>{
                                           {"a.txt", "file:new a"},
                                           {"b.txt", "file:new b"},
                                           {"empty", "dir"},
                                           {"keep.txt", "file:kept"},
                                           {"帧", "dir"},
                                           {"帧/0001.png", "file:png"},
                                           {"帧/latest.png", "link:" + QFile::encodeName(dest + "/帧/0001.png")},
                                       }));
        EXPECT_EQ(TestKit::ReadFile(outside + "/secret.txt"), "secret");
    }
}

// A stand-in 7-Zip: records each call ("<working folder>|<arguments>") and
// runs the shell file "step.<call number>" (else "step") of its folder.
class ZipperFake : public testing::Test {
protected:
    void SetUp() override
    {
        folder = app.filePath("7z");
        QDir().mkpath(folder);
        // The call is logged before its number is counted, so the first call is 1. The step file
        // is sourced, not run: its "exit 2" becomes the exit code of the program, and its "exec"
        // replaces the script's own process.
        TestKit::WriteFile(
            folder + "/osk_7z",
            "#!/bin/sh\n"
            "d=$(dirname \"$0\")\n"
            "printf '%s|%s\\n' \"$PWD\" \"$*\" >> \"$d/calls\"\n"
            "n=$(wc -l < \"$d/calls\" | tr -d ' ')\n"
            "if [ -f \"$d/step.$n\" ]; then . \"$d/step.$n\"; elif [ -f \"$d/step\" ]; then . \"$d/step\"; fi\n");
        QFile::setPermissions(folder + "/osk_7z", QFile::permissions(folder + "/osk_7z") | QFile::ExeOwner);
        Functions::setApplicationDir(app.path());
        archive = work.filePath("pkg/scene.zip");
        QDir().mkpath(work.filePath("pkg"));
    }
    // The redirection is process-wide. Left in place, it would point later tests at a temporary
    // folder that is gone.
    void TearDown() override { Functions::setApplicationDir(QString()); }

    void step(const QString& name, const QByteArray& shell) { TestKit::WriteFile(folder + "/" + name, shell); }
    QStringList calls() const
    {
        return QString::fromUtf8(TestKit::ReadFile(folder + "/calls")).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir app;
    QTemporaryDir work;
    QString folder;
    QString archive;
};

TEST_F(ZipperFake, SuccessTable)
{
    struct Case {
        int exitCode;
        bool everythingOk;
        bool cancelVerify;
        bool succeeds;
    };
    // With verification on, success needs both exit code 0 and the "Everything is Ok" line. With
    // it cancelled, either is enough: {0, no line} and {2, line} pass, and only {2, no line}
    // fails.
    const Case cases[] = {
        {0, true, false, true}, {0, false, false, false}, {2, true, false, false}, {2, false, false, false},
        {0, true, true, true},  {0, false, true, true},   {2, true, true, true},   {2, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.exitCode << " " << c.everythingOk << " " << c.cancelVerify);
        LocalSettings::instance()->setCancelUploadVerify(c.cancelVerify);
        // The unnumbered file answers every call, which matters here because the call count keeps
        // growing from case to case.
        step("step", QByteArray("echo 'Testing archive'\n") + (c.everythingOk ? "echo 'Everything is Ok'\n" : "") +
                         "exit " + QByteArray::number(c.exitCode) + "\n");
        Zipper zipper(archive, "", "zip");
        EXPECT_EQ(zipper.test(), c.succeeds);
        if (!c.succeeds) {
            EXPECT_FALSE(zipper.errorString().empty());
        }
    }
}

TEST_F(ZipperFake, FailureTextsComeFromTheLastLineOrTheExitCode)
{
    // The text is the last line that is not blank, whether or not a line break ends it: "last
    // words" wins over the empty line and the line of spaces after it. Standard error counts as
    // well, and a silent run falls back to its exit code.
    const std::vector<std::pair<QByteArray, std::string>> cases = {
        {"printf 'only line'; exit 2", "only line"},
        {"printf 'first\\r\\nlast words\\n\\n  \\n'; exit 2", "last words"},
        {"printf 'out line\\n'; printf 'ERROR: err line\\n' >&2; exit 2", "ERROR: err line"},
        {"exit 3", "压缩程序退出码 3"},
    };
    for (const auto& [shell, text] : cases) {
        step("step", shell);
        Zipper zipper(archive, "", "zip");
        EXPECT_FALSE(zipper.test());
        EXPECT_EQ(zipper.errorString(), text);
    }
    Functions::setApplicationDir(work.filePath("nowhere"));
    Zipper missing(archive, "", "zip");
    EXPECT_FALSE(missing.compress());
    // rfind() limited to position 0 is a starts-with test; what follows the prefix is left open.
    EXPECT_EQ(missing.errorString().rfind("拉起压缩程序失败 ", 0), 0u) << missing.errorString();
}

TEST_F(ZipperFake, DamagedEntriesAreReaddedInOrderWithAtMostFiveTests)
{
    TestKit::WriteFile(archive, "old");
    step("step.1", "echo 'Everything is Ok'");
    // Answers the calls without a file of their own, here the updates 3, 5, 7, 9 and 11.
    step("step", "echo 'Everything is Ok'");
    // Two damaged names with an unrelated line between them, which must not end up among the files
    // to add again.
    const QByteArray failedTest =
        "printf 'ERROR: CRC Failed : a.txt\\nnoise\\nERROR: CRC Failed : 中文.txt\\n' >&2; exit 2";
    for (int call : {2, 4, 6, 8, 10})
        step(QString("step.%1").arg(call), failedTest);
    Zipper zipper(archive, work.filePath("src/*"), "7z");
    EXPECT_FALSE(zipper.compress());
    EXPECT_FALSE(QFileInfo::exists(archive)) << "the old archive goes first";
    const QStringList made = calls();
    // One pack, then five rounds of a failed test and an update: 1 + 5 * 2 = 11. The fifth update
    // is not followed by a sixth test.
    ASSERT_EQ(made.size(), 11);
    EXPECT_TRUE(made[0].endsWith("|-sccUTF-8 -r a -t7z -bsp1 " + archive + " " + work.filePath("src/*") + " -y"));
    for (int i = 1; i < 11; i += 2) {
        EXPECT_TRUE(made[i].endsWith("|-sccUTF-8 t " + archive)) << made[i].toStdString();
        // Updates must run in the archive's own folder, so the working folder is compared too. The
        // names keep the order in which the test reported them.
        EXPECT_EQ(made[i + 1], work.filePath("pkg") + "|-sccUTF-8 u " + archive + " a.txt 中文.txt");
    }

    // A test without damaged-entry lines runs no update; the next test follows.
    QFile::remove(folder + "/calls");
    // Removing the call log restarts the numbering at 1, so the failing steps of the first half
    // would be picked up again.
    for (int call : {2, 4, 6, 8, 10})
        QFile::remove(folder + QString("/step.%1").arg(call));
    step("step.2", "echo 'nothing named'; exit 2");
    Zipper again(archive, work.filePath("src/*"), "zip");
    EXPECT_TRUE(again.compress());
    // The pack, the test that failed without naming a file, and the test that passed; an update
    // would have made it four.
    EXPECT_EQ(calls().size(), 3);
}

TEST_F(ZipperFake, ProgressIsThrottledAndNeverFull)
{
    // 45 and 46 come in one burst, 50 about 0.3 s later and 100 at the end.
    step("step", "printf '  45%% 1\\r  46%% 2\\r'; sleep 0.3; printf '  50%%\\r'; sleep 0.3; printf '100%%\\n';"
                 "echo 'Everything is Ok'");
    for (int gapMs : {0, 2000}) {
        OstrickTiming timing = OstrickTiming::Get();
        timing.zipProgressGap = std::chrono::milliseconds(gapMs);
        OstrickTiming::Set(timing);
        std::vector<int> seen;
        Zipper zipper(archive, work.path(), "zip");
        zipper.onProgress = [&](int percent) { seen.push_back(percent); };
        ASSERT_TRUE(zipper.extract());
        // 46 gets no report of its own even with a zero gap, and 50 is dropped when the gap of
        // 2000 ms outlasts the run. 100 is not reported in either round.
        EXPECT_EQ(seen, gapMs == 0 ? std::vector<int>({45, 50}) : std::vector<int>({45}));
    }
}

// What 7-Zip wrote is checked before anything moves, and a 7-Zip that
// writes past the limits while it runs is stopped.
TEST_F(ZipperFake, WhatSevenZipWroteIsCheckedAndItsSizeWatched)
{
    OstrickTiming timing = OstrickTiming::Get();
    timing.unzipWatch = std::chrono::milliseconds(20);
    OstrickTiming::Set(timing);
    // Above the 5 bytes the listing claims and below the 5000 the last case writes, so the listing
    // passes and only the size on disk can break the limit.
    LimitsSet bytes("ArchiveMaxBytes", "4000");
    const QString dest = work.filePath("dest");
    const QString outside = work.filePath("outside");
    TestKit::WriteFile(dest + "/a.txt", "old a");
    TestKit::WriteFile(outside + "/secret.txt", "secret");
    ASSERT_TRUE(QFile::link("../outside", dest + "/link"));
    const auto destBefore = TestKit::Tree(dest);
    const auto outsideBefore = TestKit::Tree(outside);
    // The listing the stand-in gives: one small entry.
    step("step.1", "printf -- '--\\nPath = x\\n----------\\nPath = a.txt\\nSize = 5\\n\\n'");
    // Finds the folder to unpack into from the -o argument and writes a good a.txt first, so each
    // refusal also has to keep dest's old a.txt.
    const QByteArray into = "for a in \"$@\"; do case \"$a\" in -o*) out=\"${a#-o}\";; esac; done\n"
                            "echo 'new a' > \"$out/a.txt\"\n";
    struct Case {
        const char* name;
        QByteArray writes;
        const char* error;
    };
    const Case cases[] = {
        {"a hard link to a file outside", "ln \"" + QFile::encodeName(outside) + "/secret.txt\" \"$out/h\"\n",
         "硬链接"},
        {"a link leading out", "ln -s \"" + QFile::encodeName(outside) + "\" \"$out/l\"\n", "链接指向解压文件夹之外"},
        {"a name whose \\ leads through a link", "echo x > \"$out/link\\x.txt\"\n", "已有的链接"},
        {"more than the listing said, still writing", "head -c 5000 /dev/zero > \"$out/big\"\nexec sleep 30\n",
         "大小超过上限"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder + "/calls");
        // The first three cases end with the success line and exit code 0, so nothing but a look
        // at the written files can refuse them. The last never gets that far: it sleeps until it
        // is stopped.
        step("step.2", into + c.writes + "echo 'Everything is Ok'\n");
        auto result = std::async(std::launch::async, [&] {
            Zipper zipper(archive, dest, "zip");
            const bool done = zipper.extract();
            return std::make_pair(done, zipper.errorString());
        });
        // The writer of the oversized file sleeps for 30 s, so a Zipper that merely waited for it
        // to finish would run into this bound.
        ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
        const auto [done, error] = result.get();
        EXPECT_FALSE(done);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(TestKit::Tree(dest), destBefore);
        EXPECT_EQ(TestKit::Tree(outside), outsideBefore);
        // One listing and one unpacking run; a refusal starts no further attempt.
        ASSERT_EQ(calls().size(), 2);
        EXPECT_TRUE(calls()[0].endsWith("|-sccUTF-8 l -slt " + archive)) << calls()[0].toStdString();
    }
}

TEST_F(ZipperFake, KillEndsThePackOrATestAndNoRunFollows)
{
    // Call 1 is the pack and call 2 the test that follows it; the chosen one sleeps so that kill()
    // meets it running.
    for (int killedCall : {1, 2}) {
        SCOPED_TRACE(killedCall);
        QFile::remove(folder + "/calls");
        step("step", "echo 'Everything is Ok'");
        step("step.1", killedCall == 1 ? "exec sleep 30" : "echo 'Everything is Ok'");
        step("step.2", killedCall == 2 ? "exec sleep 30" : "exit 2");
        // The Zipper lives on the thread that runs it; kill() comes from here.
        std::atomic<Zipper*> running{nullptr};
        auto result = std::async(std::launch::async, [&] {
            Zipper zipper(archive, work.filePath("src/*"), "zip");
            running = &zipper;
            const bool packed = zipper.compress();
            // The error text is copied out here because the Zipper is destroyed when this function
            // returns.
            return std::make_pair(packed, zipper.errorString());
        });
        ASSERT_TRUE(TestKit::WaitFor([&] { return running.load() && calls().size() == killedCall; }));
        running.load()->kill();
        ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
        const auto [packed, error] = result.get();
        EXPECT_FALSE(packed);
        EXPECT_FALSE(error.empty());
        // The count has not grown: a killed pack is not tested, and a killed test leads to no
        // update or second test.
        EXPECT_EQ(calls().size(), killedCall);
    }
}

// kill() may come while the run ends and Qt reaps 7-Zip: a process id
// signalled from another thread could by then name another process. Only the
// thread that runs 7-Zip (and alone reaps it) signals it.
TEST_F(ZipperFake, OnlyTheThreadThatRunsSevenZipSignalsIt)
{
    OstrickTiming timing = OstrickTiming::Get();
    timing.stopCheck = 5ms;
    OstrickTiming::Set(timing);
    // exec puts the sleep in the place of the shell, so the process that was started is the one
    // that sleeps, and a single signal ends it.
    step("step", "exec sleep 30");
    std::atomic<Zipper*> running{nullptr};
    std::promise<std::thread::id> runner;
    // No lock is needed yet: while the flag is off, kill() does not touch the list.
    sentSignals.clear();
    recordingSignals = true;
    auto result = std::async(std::launch::async, [&] {
        runner.set_value(std::this_thread::get_id());
        Zipper zipper(archive, work.filePath("src/*"), "zip");
        running = &zipper;
        return zipper.compress();
    });
    const std::thread::id runnerThread = runner.get_future().get();
    ASSERT_TRUE(TestKit::WaitFor([&] { return running.load() && calls().size() == 1; }));
    running.load()->kill();
    ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
    // Switched off once the run is over, so later signals of this process are not counted.
    recordingSignals = false;
    EXPECT_FALSE(result.get());
    std::lock_guard lock(sentSignalsMutex);
    // Exactly one: a second signal from either thread, even a harmless one, fails the test.
    ASSERT_EQ(sentSignals.size(), 1u);
    EXPECT_EQ(sentSignals[0].signal, SIGKILL);
    EXPECT_EQ(sentSignals[0].thread, runnerThread) << "signalled from the thread that called kill()";
    // True means the process id still belonged to the started program when the signal went out, as
    // the system cannot reuse an id before its process is reaped.
    EXPECT_TRUE(sentSignals[0].unreapedChild);
}

} // namespace
