// The paths a task folder's writers put into "Server", and the folder of a
// service task's "save_dir" on this machine.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <Platform/Paths.h>
#include <Utils/FileSystem.h>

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
    const QString folder = Platform::Paths::FromWindows("D:/results/cloud");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(FileSystem::WriteJsonFile(folder + "/" + TaskFiles::kTips, QVariantMap{}).has_value());
    QFile lock(folder + "/" + TaskFiles::kLock);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();

    auto info = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    info->set_task_id("77");
    info->set_save_dir("D:\\results\\cloud");
    const auto record = TaskAnalysis::NewSync(info);
    EXPECT_EQ(record->status, 6);
    EXPECT_EQ(record->resultDir, folder);
}

} // namespace
