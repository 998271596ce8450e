// The paths a task folder's writers put into "Server", and the folder of a
// service task's "save_dir" on this machine.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <Platform/Paths.h>
#include <Utils/FileSystem.h>

#include "Common/AppFolder.h"
#include "Common/TaskFolders.h"
#include "Model/TaskAnalysis.h"
#include "Model/TaskFiles.h"

namespace {

using namespace Model;

struct PathCase {
    QString local;
    QString server;
};

TEST(TaskFilesTest, ServerPathsOfTheThreeWriters)
{
    struct Case {
        const char* writer;
        QString (*form)(const QString&);
        PathCase path;
    };
    const QList<Case> cases{
        {"cloud", TaskFiles::CloudServerPath, {"D:/a/b.png", "/D/a/b.png"}},
        {"cloud", TaskFiles::CloudServerPath, {"/home/artist/a.max", "/home/artist/a.max"}},
        {"cloud", TaskFiles::CloudServerPath, {"/home/artist/v1:2.max", "/home/artist/v12.max"}},
        {"other", TaskFiles::OtherFileServerPath, {"D:/tex/a.png", "/D/tex/a.png"}},
        {"other", TaskFiles::OtherFileServerPath, {"D:/tex/a:b.png", "/D/tex/a:b.png"}},
        {"other", TaskFiles::OtherFileServerPath, {"/home/artist/tex/a.png", "/home/artist/tex/a.png"}},
        {"light map", TaskFiles::LightMapServerPath, {"D:/x/y.vrmap", "/D/x/y.vrmap"}},
        {"light map", TaskFiles::LightMapServerPath, {"//nas/share/y.vrmap", "/unc/nas/share/y.vrmap"}},
        {"light map", TaskFiles::LightMapServerPath, {"/home/artist/y.vrlmap", "/home/artist/y.vrlmap"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.form(c.path.local), c.path.server) << c.writer << " " << c.path.local.toStdString();
}

TEST(TaskFilesTest, SaveDirFolders)
{
    const QString drives = Platform::Paths::DataRoot() + "/drives";
    const QList<PathCase> cases{
        {"D:/results/shot 1", drives + "/D/results/shot 1"},
        {"e:\\results\\shot", drives + "/E/results/shot"},
        {"/srv/results/./shot/", "/srv/results/shot"},
        {"", ""},
        {"results/shot", ""},
        {"D:results", ""},
        {"//nas/results", ""},
        {"\\\\nas\\results", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskFiles::SaveDirFolder(c.local), c.server) << c.local.toStdString();
}

TEST(TaskFilesTest, AFetchedResultIsReadFromTheMappedSaveDir)
{
    const QString folder = Platform::Paths::FromWindows("C:/ProgramData/Kestrune/projects/cloud-analysis/vendrel_77");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(FileSystem::WriteJsonFile(folder + "/" + TaskFiles::kTips, QVariantMap{}).has_value());
    QFile lock(folder + "/" + TaskFiles::kLock);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();

    auto info = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    info->set_task_id("77");
    info->set_save_dir("C:\\ProgramData\\Kestrune\\projects\\cloud-analysis\\vendrel_77");
    const auto record = TaskAnalysis::NewSync(info);
    EXPECT_EQ(record->status, 6);
    EXPECT_EQ(record->resultDir, folder);
    EXPECT_TRUE(FileSystem::RemoveDir(folder));
}

// The folders of ours by their path: the form and the place, whether or not
// the folder exists.
TEST(TaskFoldersTest, OnlyPathsOfOurFormsAreOurs)
{
    QTemporaryDir app;
    SetAppFolder(app.path());
    const QString temp = QDir::tempPath();
    const QString projects = TaskFolders::ProjectsFolder();
    const QString cloud = TaskFolders::CloudAnalysisFolder();
    const QString clone = TaskFolders::CloneFolder();
    QTemporaryDir home;
    const QString documents = home.path() + "/Documents";
    ASSERT_TRUE(QDir().mkpath(documents + "/vendrel_shots"));
    ASSERT_TRUE(QDir().mkpath(temp + "/vendrel_made"));
    ASSERT_TRUE(QDir().mkpath(projects));
    ASSERT_TRUE(QFile::link(documents, temp + "/vendrel_link"));
    ASSERT_TRUE(QFile::link(documents, projects + "/linked"));

    struct Case {
        QString path;
        QString own; // the cleaned folder; empty: refused
    };
    const QList<Case> cases{
        // Scratch folders of the DCC scripts, existing or not.
        {temp + "/vendrel_made", temp + "/vendrel_made"},
        {temp + "//vendrel_new/", temp + "/vendrel_new"},
        {temp + "/./vendrel_new", temp + "/vendrel_new"},
        {projects + "/maya/vendrel_1", projects + "/maya/vendrel_1"},
        {QString(projects + "/maya/vendrel_1").replace('/', '\\'), projects + "/maya/vendrel_1"},
        // Cloud analyses, and clones.
        {cloud + "/vendrel_1700000000", cloud + "/vendrel_1700000000"},
        {cloud + "/vendrel_task_T-1", cloud + "/vendrel_task_T-1"},
        {clone + "/vendrel_0102030405", clone + "/vendrel_0102030405"},
        {clone + "/vendrel_0102030405_1", clone + "/vendrel_0102030405_1"},
        // The customer's folders, also under one of our names.
        {documents, ""},
        {documents + "/vendrel_shots", ""},
        {home.path(), ""},
        {"/", ""},
        // Our roots themselves, and other names or depths in them.
        {temp, ""},
        {temp + "/shots", ""},
        {projects, ""},
        {projects + "/vendrel_1", ""},
        {projects + "/maya/deep/vendrel_1", ""},
        {cloud, ""},
        {clone, ""},
        {app.path() + "/_cache/vendrel_1", ""},
        {clone + "/vendrel_1/inner", ""},
        // ".." escapes, and ".." that would land in place.
        {temp + "/vendrel_a/../../home", ""},
        {temp + "/vendrel_a/..", ""},
        {temp + "/../vendrel_a", ""},
        {projects + "/maya/../../vendrel_a", ""},
        {cloud + "/../cloud-analysis/vendrel_a", ""},
        {temp + "\\vendrel_a\\..\\..", ""},
        // Relative paths, Windows forms not mapped here, nothing.
        {"vendrel_a", ""},
        {"./vendrel_a", ""},
        {"tmp/vendrel_a", ""},
        {"C:/ProgramData/Kestrune/projects/maya/vendrel_a", ""},
        {"", ""},
        // Links to the customer's folder.
        {temp + "/vendrel_link", ""},
        {projects + "/linked/vendrel_a", ""},
    };
    for (const auto& c : cases) {
        const auto own = TaskFolders::CheckOwnFolder(c.path);
        EXPECT_EQ(own.value_or(QString()), c.own) << c.path.toStdString();
        if (!own) {
            EXPECT_TRUE(own.error().contains(c.path)) << own.error().toStdString();
        }
    }
    QFile::remove(temp + "/vendrel_link");
    QFile::remove(projects + "/linked");
    SetAppFolder(QString());
}

// Where a fetched result goes: its save folder when that is ours, else a
// new folder of ours for the task id, under a name nobody could take first;
// the next list finds it again once "lock" is in it.
TEST(TaskFilesTest, FetchFolders)
{
    const QString cloud = TaskFolders::CloudAnalysisFolder();
    const QString temp = QDir::tempPath();
    const QString fresh = QStringLiteral("fresh");
    struct Case {
        QString saveDir;
        QString taskId;
        QString folder; // "fresh": a new folder for the id; empty: none
    };
    const QList<Case> cases{
        {"C:/ProgramData/Kestrune/projects/cloud-analysis/vendrel_1700000001", "T-1", cloud + "/vendrel_1700000001"},
        {"C:\\ProgramData\\Kestrune\\projects\\cloud-analysis\\vendrel_7\\", "T-1", cloud + "/vendrel_7"},
        {temp + "/vendrel_x", "T-1", temp + "/vendrel_x"},
        {"D:/Documents", "T-1", fresh},
        {"D:/Documents/vendrel_1", "T-1", fresh},
        {QDir::homePath(), "T-1", fresh},
        {"C:/ProgramData/Kestrune/projects/cloud-analysis/../../../../Users", "T-1", fresh},
        {temp + "/vendrel_x/../..", "T-1", fresh},
        {"results/vendrel_1", "T-1", fresh},
        {"//nas/share/vendrel_1", "T-1", fresh},
        {"", "T_2-b", fresh},
        {"", "", ""},
        {"D:/Documents", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saveDir.toStdString() + " " + c.taskId.toStdString());
        EXPECT_TRUE(TaskFiles::FetchFolder(c.saveDir, c.taskId).isEmpty());
        const auto made = TaskFiles::MakeFetchFolder(c.saveDir, c.taskId);
        if (c.folder.isEmpty()) {
            EXPECT_FALSE(made.has_value());
            continue;
        }
        ASSERT_TRUE(made.has_value()) << made.error().toStdString();
        const QFileInfo info(*made);
        if (c.folder == fresh) {
            const QString prefix = "vendrel_task_" + TaskFiles::PlainName(c.taskId) + "_";
            EXPECT_EQ(info.path(), cloud);
            EXPECT_TRUE(info.fileName().startsWith(prefix)) << made->toStdString();
            EXPECT_EQ(info.fileName().size(), prefix.size() + 6) << made->toStdString();
        } else {
            EXPECT_EQ(*made, c.folder);
        }
        // Made now: this user's and private.
        struct stat mode {};
        ASSERT_EQ(::lstat(QFile::encodeName(*made).constData(), &mode), 0);
        EXPECT_TRUE(S_ISDIR(mode.st_mode));
        EXPECT_EQ(mode.st_uid, ::geteuid());
        EXPECT_EQ(mode.st_mode & 07777, 0700u);
        // Found again once the fetch has marked it, and only then.
        QFile lock(*made + "/" + TaskFiles::kLock);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.close();
        EXPECT_EQ(TaskFiles::FetchFolder(c.saveDir, c.taskId), *made);
        // A second fetch of an id without a save folder of ours gets a folder of its own.
        if (c.folder == fresh) {
            EXPECT_NE(TaskFiles::MakeFetchFolder(c.saveDir, c.taskId).value_or(*made), *made);
        }
        EXPECT_TRUE(FileSystem::RemoveDir(c.folder == fresh ? cloud : *made));
    }

    // An id that is not a plain name is cleaned, and told apart by a hash.
    for (const QString& id :
         {QString("../../x"), QString("a/b"), QString("a\\b"), QString("任务"), QString(80, 'a'), QString("a\nb")}) {
        const QString name = TaskFiles::PlainName(id);
        EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]+_[0-9a-f]{8}$").match(name).hasMatch()) << name.toStdString();
        EXPECT_LE(name.size(), 64 + 9);
        const auto folder = TaskFiles::MakeFetchFolder("D:/Documents", id);
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(QFileInfo(*folder).path(), cloud) << folder->toStdString();
        EXPECT_TRUE(TaskFolders::CheckOwnFolder(*folder).has_value()) << folder->toStdString();
    }
    FileSystem::RemoveDir(cloud);
    EXPECT_NE(TaskFiles::PlainName("a/b"), TaskFiles::PlainName("a_b"));
    EXPECT_NE(TaskFiles::PlainName("a/b"), TaskFiles::PlainName("a:b"));
}

} // namespace
