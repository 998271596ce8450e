// What goes up under which key: the scene archive of each application type,
// a scene compressed before, a failed compression, a touched file and files
// on a mapped network drive.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <Platform/RegistryStore.h>

#include "UploadTestKit.h"

namespace {

using namespace VendrelTest;

using UploadFiles = UploadTest;

// An absent key, a value that is not a list or an empty list each give an empty map here, because
// QVariant and QVariantList fall back to defaults. A missing scene entry then shows up as a failed
// comparison in the caller, not as a crash.
QVariantMap StoredScene(const QVariant& upload, const QString& key)
{
    return upload.toMap().value(key).toList().value(0).toMap();
}

TEST_F(UploadFiles, SceneArchiveIsNamedByAppType)
{
    // The suffix depends on the application type, not on the scene's own ending: Cinema 4D adds
    // ".7z", while Max and Maya both add ".max.7z", so x.mb becomes x.mb.max.7z.
    const struct {
        pb::AppType appType;
        const char* scene;
        const char* archive;
    } cases[] = {
        {pb::APP_TYPE_C4D, "x.c4d", "x.c4d.7z"},
        {pb::APP_TYPE_MAX, "x.max", "x.max.max.7z"},
        {pb::APP_TYPE_MYA, "x.mb", "x.mb.max.7z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        const TaskFolder task = NewTask(c.appType, c.scene);
        const auto updates = Run(Model::TaskUpload::New(c.appType, task.dir, ""));
        ASSERT_EQ(States(updates).back(), 8);
        // The archive is expected in the scene's own directory, not in the task folder.
        const QString archive = QFileInfo(task.scene).path() + "/" + c.archive;
        ASSERT_TRUE(QFileInfo(archive).isFile());
        const QVariantMap scene =
            StoredScene(ObjectJson(std::string(kJsonPrefix).append("upload.json")), task.sceneKey);
        EXPECT_EQ(scene.value("Local").toString(), archive);
        EXPECT_EQ(scene.value("Server").toString(), QString("/D/scenes/") + c.archive);
        // A 7z file starts with the characters "7z", so this shows that the stored object is the
        // archive and not the raw scene under a new name.
        EXPECT_EQ(Object(ResourceKey(kResourcePrefix, archive)).left(2), "7z");
    }
}

TEST_F(UploadFiles, CompressedSceneAndFailedCompressionGoUpAsTheyAre)
{
    // A scene compressed before, and one whose archive cannot be written.
    const TaskFolder compressed = NewTask(pb::APP_TYPE_MAX, "y.max.max.7z");
    const TaskFolder blocked = NewTask(pb::APP_TYPE_MAX, "z.max");
    // A directory already sitting at z.max.max.7z keeps the archive from being written as a file
    // there. The job is expected to fall back to the plain scene and still reach state 8.
    QDir().mkpath(blocked.scene + ".max.7z");
    for (const TaskFolder* task : {&compressed, &blocked}) {
        SCOPED_TRACE(task->scene.toStdString());
        const auto updates = Run(Model::TaskUpload::New(pb::APP_TYPE_MAX, task->dir, ""));
        // State 3 is passed through even when no archive comes out of it, so both scenes show the
        // same sequence as a normal new task.
        EXPECT_EQ(States(updates), (std::vector<int>{1, 3, 4, 5, 6, 8}));
        // For the blocked scene the path does exist, as the directory made above, so existence
        // alone would prove nothing; what must be absent is a regular file.
        EXPECT_FALSE(QFileInfo::exists(task->scene + ".max.7z") && QFileInfo(task->scene + ".max.7z").isFile());
        const QVariantMap scene = StoredScene(ObjectJson(std::string(kJsonPrefix).append("upload.json")), "MaxFile");
        EXPECT_EQ(scene.value("Local").toString(), task->scene);
        EXPECT_TRUE(BucketKeys().count(ResourceKey(kResourcePrefix, task->scene)));
    }
}

TEST_F(UploadFiles, TouchedFileGoesUpUnderANewKey)
{
    const TaskFolder first = NewTask();
    const QString wood = first.textures[0];
    ASSERT_EQ(States(Run(Model::TaskUpload::New(pb::APP_TYPE_MAX, first.dir, ""))).back(), 8);
    // The key has to be taken before the file is touched, since the same call gives another result
    // afterwards.
    const std::string before = ResourceKey(kResourcePrefix, wood);

    QFile file(wood);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Qt sets a file time only on an open file. The content stays the same; moving the time a full
    // minute ahead makes the difference visible even where the file system stores times coarsely.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    const TaskFolder second = NewTask();
    QVariantMap json = second.UploadJson();
    json.insert("Textures", QVariantList{PathEntry(wood, "/D/tex/wood.png")});
    second.WriteUploadJson(json);
    ASSERT_EQ(States(Run(Model::TaskUpload::New(pb::APP_TYPE_MAX, second.dir, ""))).back(), 8);

    const std::string after = ResourceKey(kResourcePrefix, wood);
    EXPECT_NE(before, after);
    const auto keys = BucketKeys();
    // The second upload adds an object and leaves the first one in place, so a task that refers to
    // the old key still finds it.
    EXPECT_TRUE(keys.count(before));
    EXPECT_TRUE(keys.count(after));
}

TEST_F(UploadFiles, MappedDriveResolvesOnlyUnderItsUpperCaseLetter)
{
    const QString share = root.path() + "/share";
    TestKit::WriteFile(share + "/tex/mapped.png", "mapped");
    // Windows records a mapped drive under its letter in this registry key, with the target in
    // RemotePath. Pointing it at a local directory lets the test run without a network share.
    ASSERT_TRUE(Platform::RegistryStore("HKEY_CURRENT_USER\\Network\\").setValue("Z/RemotePath", share).has_value());
    LogCapture log;
    // "Z:\tex\mapped.png" resolves to the file under the share, while "z:/tex/mapped.png" finds no
    // mapping and ends as an unreadable file.
    const struct {
        const char* listed;
        int state;
    } cases[] = {{"Z:\\tex\\mapped.png", 8}, {"z:/tex/mapped.png", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed);
        const TaskFolder task = NewTask();
        QVariantMap json = task.UploadJson();
        json.insert("Textures", QVariantList{PathEntry(c.listed, "/Z/tex/mapped.png")});
        task.WriteUploadJson(json);

        Run(Model::TaskUpload::New(pb::APP_TYPE_MAX, task.dir, ""));

        const auto done = job->Task()->Snapshot();
        EXPECT_EQ(done.status, c.state);
        if (c.state == 7) {
            EXPECT_EQ(done.message,
                      QString("读取文件失败\n%1\n请检查文件是否存在，可联系客服协助处理。").arg(c.listed));
            continue;
        }
        // Key and record both use the listed path with forward slashes, Z:/tex/mapped.png,
        // although the bytes come from the share.
        const QString listed = QString(c.listed).replace('\\', '/');
        const std::string key = ResourceKey(kResourcePrefix, listed, share + "/tex/mapped.png");
        EXPECT_EQ(Object(key), "mapped");
        const QVariant record = ObjectJson(std::string(kJsonPrefix).append("clientRecord.json"));
        const QVariantList entries = record.toMap().value("fileListInfo").toList();
        // One entry is the scene archive and the other the single texture, which comes last. The
        // size is asserted first because last() must not be called on an empty list.
        ASSERT_EQ(entries.size(), 2);
        EXPECT_EQ(entries.last().toMap().value("path").toString(), listed);
    }
    EXPECT_TRUE(log.Contains("磁盘映射 Z: => " + share.toStdString()));
}

} // namespace
