// The cloud analysis (its task folder and upload, against the fake service
// and moto) and the fetch of a finished cloud analysis (result packages
// served over loopback HTTP, unpacked for real).
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <memory>
#include <thread>
#include <vector>

#include <Platform/Paths.h>
#include <Utils/FileSystem.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Analysis/CloudAnalysisImpl.h"
#include "Analysis/TaskSyncAnalysisImpl.h"
#include "Common/TaskFolders.h"
#include "Common/VendrelTiming.h"
#include "HttpServer.h"
#include "Model/TaskFiles.h"
#include "Support/OtherUser.h"
#include "UploadTestKit.h"

namespace {

using namespace VendrelTest;
using Record = Model::TaskAnalysis;

// A file that is missing or holds no JSON object gives an empty map. Lookups in it then yield
// default values, so a test fails on its expectations instead of crashing.
QVariantMap ReadMap(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).toVariant().toMap();
}

// One cloud analysis run on the test thread: the row at every update, and
// the two task files as they were when the upload began.
struct CloudRun {
    std::vector<Record> updates;
    QVariantMap taskInfo;
    QVariantMap upload;
    QString folderDuringUpload;
};

class CloudAnalysisImplTest : public UploadTest {
protected:
    // Exec has finished when this returns, and a successful upload has removed the task folder by
    // then. The two JSON files are therefore read inside the update callback, while the row is in
    // state 1.
    CloudRun Run(const Record::Type& row)
    {
        CloudRun run;
        std::shared_ptr<CloudAnalysisImpl> job;
        // The callback takes job by reference because the pointer is still null when the lambda is
        // made. It is set by the time Exec reports the first update.
        job = std::make_shared<CloudAnalysisImpl>(row, [&run, &job](Record::Type& task) {
            run.updates.push_back(task->Snapshot());
            // The empty check keeps the first readable copy: once taskInfo has content, later
            // updates in state 1 no longer read the folder, which may be disappearing.
            if (task->Snapshot().status == 1 && run.taskInfo.isEmpty()) {
                run.folderDuringUpload = job->GetResultDir();
                run.taskInfo = ReadMap(run.folderDuringUpload + "/taskInfo.json");
                run.upload = ReadMap(run.folderDuringUpload + "/upload.json");
            }
        });
        job->Exec();
        return run;
    }

    // Upload progress repeats the same state many times, so neighbouring duplicates are folded: 1,
    // 1, 1, 2 becomes 1, 2. A state that comes back later is kept, so 1, 2, 1 stays as it is and a
    // step backwards would show.
    static std::vector<int> States(const std::vector<Record>& updates)
    {
        std::vector<int> states;
        for (const auto& u : updates)
            if (states.empty() || states.back() != u.status)
                states.push_back(u.status);
        return states;
    }

    Record::Type NewRow(const QString& scene, const QStringList& assetDirs)
    {
        // The 3 comes out as HardwareId and the 5 as ProjectGroupId in taskInfo.json. They differ
        // so that swapped arguments are noticed.
        return Record::NewCloud(pb::APP_TYPE_MAX, kProjectId, scene, assetDirs, 3, 5, "D:/work");
    }
};

// One element of the SceneFile and AssetsFiles lists in upload.json. The keys must match that file
// exactly, as whole lists are compared.
QVariantMap Entry(const QString& local, const QString& server)
{
    return {{"Local", local}, {"Server", server}};
}

TEST_F(CloudAnalysisImplTest, WritesTheTaskFilesAndFollowsTheUploadToItsAnnouncement)
{
    const QString assets = root.path() + "/assets";
    const QString scene = assets + "/a.max";
    TestKit::WriteFile(scene, "scene");
    TestKit::WriteFile(assets + "/tex/wood.png", "wood");
    // The folders overlap on purpose: tex lies inside assets, so a walk of both meets wood.png
    // twice, and the walk of assets also meets the scene file itself.
    const auto row = NewRow(scene, {assets, assets + "/tex"});

    const CloudRun run = Run(row);

    // The folded states must be exactly these two, so a passing failure state or a return to 1
    // would fail the test.
    EXPECT_EQ(States(run.updates), (std::vector<int>{1, 2}));
    EXPECT_TRUE(std::any_of(run.updates.begin(), run.updates.end(), [](const Record& r) {
        return r.status == 1 && r.uploadPercent > 0 && !r.uploadCountText.isEmpty();
    }));
    EXPECT_TRUE(run.folderDuringUpload.startsWith(Platform::Paths::DataRoot() +
                                                  "/ProgramData/Kestrune/projects/cloud-analysis/vendrel_"));
    EXPECT_FALSE(QFileInfo::exists(run.folderDuringUpload)) << "the upload removes the folder";

    const QVariantMap scenes = run.taskInfo.value("SceneInfo").toMap();
    EXPECT_EQ(scenes.value("ProjectId").toInt(), kProjectId);
    EXPECT_EQ(scenes.value("ProjectGroupId").toInt(), 5);
    EXPECT_EQ(scenes.value("HardwareId").toInt(), 3);
    EXPECT_EQ(scenes.value("CurrentRender").toString(), "CloudAnalysis");
    EXPECT_EQ(scenes.value("CgFileName").toString(), "a.max");
    EXPECT_EQ(scenes.value("CgFilePath").toString(), scene);
    EXPECT_EQ(scenes.value("AssetsDirs").toStringList(), QStringList({assets, assets + "/tex"}));
    EXPECT_EQ(scenes.value("Workspace").toString(), "D:/work");
    // The output path inside the file keeps its Windows form, although the folder itself was just
    // found under DataRoot. The two must not be compared as equal strings.
    EXPECT_TRUE(scenes.value("RendOutputPath")
                    .toString()
                    .startsWith("C:/ProgramData/Kestrune/projects/cloud-analysis/vendrel_"));

    // The scene is listed only as the scene; the texture, reached twice, once.
    EXPECT_EQ(run.upload.value("AssetsType").toStringList(), QStringList({"SceneFile", "AssetsFiles"}));
    // A path without a drive letter goes to the server unchanged, so both sides of the entry are
    // equal here.
    EXPECT_EQ(run.upload.value("SceneFile").toList(), QVariantList({Entry(scene, scene)}));
    EXPECT_EQ(run.upload.value("AssetsFiles").toList(),
              QVariantList({Entry(assets + "/tex/wood.png", assets + "/tex/wood.png")}));
    ASSERT_EQ(fake.Calls("FindTaskUploadConfig").size(), 1u);
    // The service knows the upload by the row's id, so the request has to carry that same id.
    EXPECT_EQ(fake.Calls("FindTaskUploadConfig")[0].As<bs::FindTaskUploadConfigReq>().task_id(), row->id.toStdString());
}

TEST_F(CloudAnalysisImplTest, DrivePathsLoseTheirColonAndNoAssetsListNone)
{
    // Only the list written before the upload matters here, so the final state of the run is not
    // checked. "D:/scenes/a.max" becomes "/D/scenes/a.max": the colon goes and a leading slash is
    // added.
    const CloudRun run = Run(NewRow("D:/scenes/a.max", {}));
    EXPECT_EQ(run.upload.value("SceneFile").toList(), QVariantList({Entry("D:/scenes/a.max", "/D/scenes/a.max")}));
    // The key is checked on its own because value() gives an empty list for a missing key too, and
    // the next expectation alone could not tell the two apart.
    EXPECT_TRUE(run.upload.contains("AssetsFiles"));
    EXPECT_TRUE(run.upload.value("AssetsFiles").toList().isEmpty());
}

TEST_F(CloudAnalysisImplTest, EveryFailureEndsInStateThreeWithItsText)
{
    const QString scene = root.path() + "/s/a.max";
    TestKit::WriteFile(scene, "scene");

    // taskInfo.json cannot be written: a folder holds its name, this second
    // and the next ones.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The folder name ends in the current second, which can move on before the job picks it. Three
    // names are blocked, for example vendrel_100, vendrel_101 and vendrel_102 when now is 100.
    QStringList blocked;
    for (qint64 s = now; s <= now + 2; ++s) {
        blocked << Platform::Paths::FromWindows(
            QString("C:/ProgramData/Kestrune/projects/cloud-analysis/vendrel_%1").arg(s));
        // mkpath creates taskInfo.json as a directory, so opening a file of that name for writing
        // fails whatever the user's rights are.
        QDir().mkpath(blocked.last() + "/taskInfo.json");
    }
    auto row = NewRow(scene, {});
    Run(row);
    EXPECT_EQ(row->Snapshot().status, 3);
    EXPECT_TRUE(row->Snapshot().message.startsWith("写入文件失败 ")) << row->Snapshot().message.toStdString();
    // The blocked names must go before the next run, which may start within the same seconds and
    // would then fail on writing instead of on its own cause.
    for (const QString& dir : blocked)
        ASSERT_TRUE(FileSystem::RemoveDir(dir));

    // An asset folder that cannot be read.
    row = NewRow(scene, {root.path() + "/missing"});
    Run(row);
    EXPECT_EQ(row->Snapshot().status, 3);
    EXPECT_TRUE(row->Snapshot().message.startsWith("读取文件失败 ")) << row->Snapshot().message.toStdString();

    // The upload refused.
    bs::FindTaskUploadConfigResp refused;
    // Only the text is set. The ok flag keeps its protobuf default of false, and that makes the
    // reply a refusal.
    refused.mutable_basic()->set_msg("服务拒绝");
    fake.Set("FindTaskUploadConfig", refused);
    row = NewRow(scene, {});
    Run(row);
    EXPECT_EQ(row->Snapshot().status, 3);
    EXPECT_TRUE(row->Snapshot().message.contains("服务拒绝")) << row->Snapshot().message.toStdString();
}

TEST_F(CloudAnalysisImplTest, ACancelDuringTheUploadMarksTheRowAndTheUploadCompletes)
{
    const QString scene = root.path() + "/c/a.max";
    TestKit::WriteFile(scene, QByteArray(256 * 1024, 'x'));
    const auto row = NewRow(scene, {});
    std::shared_ptr<CloudAnalysisImpl> job;
    bool cancelled = false;
    job = std::make_shared<CloudAnalysisImpl>(row, [&](Record::Type& task) {
        // Cancel is called from inside the job's own update, while Exec is still running. The flag
        // is set before the call, so an update raised by Cancel itself could not call it again.
        if (!cancelled && task->Snapshot().status == 1) {
            cancelled = true;
            job->Cancel();
        }
    });
    job->Exec();
    // The cancel is recorded on the row but does not stop an upload under way: the row still
    // reaches state 2 and the success is announced once.
    EXPECT_TRUE(row->Snapshot().cancelRequested);
    EXPECT_EQ(row->Snapshot().status, 2);
    EXPECT_EQ(fake.CallCount("NotifyTaskUploadSucceed"), 1u);
}

// The fetch of a finished cloud analysis.
class TaskSyncAnalysisImplTest : public UploadTest {
protected:
    void SetUp() override
    {
        UploadTest::SetUp();
        ASSERT_TRUE(http.Start());
        // The current timing is copied and one value changed, so whatever else is set stays in
        // force. With 5 ms between attempts, the test with ten failures stays short.
        VendrelTiming timing = VendrelTiming::Get();
        timing.cloudResultRetryPause = std::chrono::milliseconds(5);
        VendrelTiming::Set(timing);
        // A save folder as a cloud analysis names it, new for every test.
        static int count = 0;
        // The folder is only named here, not created. A fresh number matters because a "lock" left
        // in a reused folder would make the next test find a finished result and fetch nothing.
        saveDir = TaskFolders::CloudAnalysisFolder() + QString("/vendrel_%1").arg(++count);
    }

    void TearDown() override
    {
        FileSystem::RemoveDir(saveDir);
        // The folders made for the task id when the save folder was not ours.
        const QDir cloud(TaskFolders::CloudAnalysisFolder());
        // The pattern contains the task id that Row sets. If that id changes, this has to change
        // with it, or folders stay behind and later runs find them.
        for (const QFileInfo& made : cloud.entryInfoList({"vendrel_task_T-1_*"}, QDir::Dirs | QDir::NoDotAndDotDot))
            FileSystem::RemoveDir(made.absoluteFilePath());
        UploadTest::TearDown();
    }

    // NewSync looks at the disk while it builds the row, so a result already in place gives a
    // finished state before Exec is called. Files a test wants to be found must be written before
    // this call.
    Record::Type Row(int taskStatus, const QString& dir)
    {
        auto info = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
        info->set_task_id("T-1");
        info->set_task_status(static_cast<pb::TaskMasterStatus>(taskStatus));
        info->set_save_dir(dir.toStdString());
        info->set_scene_name("a.max");
        return Record::NewSync(info);
    }

    // Sets up both halves of a fetch: the service's reply with the address, and the package behind
    // that address. The server must already be started, since the reply contains its URL.
    void ServePackage(const QByteArray& zip)
    {
        http.Route("GET", "/pkg.zip", TestKit::HttpReply::Text(200, zip));
        bs::FindTaskMasterResultResp reply;
        reply.mutable_basic()->set_ok(true);
        reply.set_url(http.Url("/pkg.zip").toStdString());
        fake.Set("FindTaskMasterResult", reply);
    }

    // Runs the job on the calling thread and returns how many updates it sent. The counter is
    // declared before the job, so it outlives the callback that refers to it.
    int Exec(const Record::Type& row)
    {
        int updates = 0;
        TaskSyncAnalysisImpl job(row, [&updates](Record::Type&) { ++updates; });
        job.Exec();
        return updates;
    }

    // The one warning is what leads to state 4. Tests that serve "{}" instead end in state 6, so
    // the state tells which file was read.
    static QByteArray Tips() { return R"({"warning":[{"title":"缺少贴图","content":["a.png"]}],"error":[]})"; }

    TestKit::HttpServer http;
    QString saveDir;
};

TEST_F(TaskSyncAnalysisImplTest, AFinishedTaskIsFetchedUnpackedAndRead)
{
    ServePackage(MakeZip({{"tips.json", Tips()}, {"taskInfo.json", "{}"}}));
    const auto row = Row(100, saveDir);
    // One update covers the whole fetch; the steps between are not reported.
    EXPECT_EQ(Exec(row), 1);
    EXPECT_EQ(row->Snapshot().status, 4);
    EXPECT_EQ(row->Snapshot().resultDir, saveDir);
    // The "lock" marks the folder as unpacked, and the package itself is gone once its content is
    // out.
    EXPECT_TRUE(QFileInfo(saveDir + "/lock").isFile());
    EXPECT_FALSE(QFileInfo::exists(saveDir + "/pkg.zip"));
    EXPECT_EQ(fake.Calls("FindTaskMasterResult")[0].As<bs::FindTaskMasterResultReq>().task_id(), "T-1");
}

TEST_F(TaskSyncAnalysisImplTest, NothingIsFetchedForARunningTaskOrAResultAlreadyThere)
{
    // A working package is offered although none should be fetched, so an unwanted fetch would
    // succeed and show in the counts below.
    ServePackage(MakeZip({{"tips.json", Tips()}}));
    auto running = Row(50, saveDir);
    EXPECT_EQ(Exec(running), 0);
    EXPECT_EQ(running->Snapshot().status, 2);

    // Both files are written before the row is made. The one on disk has no warning and the
    // offered package has one, so state 6 below can only come from the disk, as a fetch would give
    // 4.
    TestKit::WriteFile(saveDir + "/tips.json", "{}");
    TestKit::WriteFile(saveDir + "/lock", "");
    auto fetched = Row(100, saveDir);
    Exec(fetched);
    EXPECT_EQ(fetched->Snapshot().status, 6);
    EXPECT_EQ(fake.CallCount("FindTaskMasterResult"), 0u);
    EXPECT_EQ(http.RequestCount("/pkg.zip"), 0);
}

TEST_F(TaskSyncAnalysisImplTest, APackageWithoutTipsFailsWithLockWritten)
{
    ServePackage(MakeZip({{"other.txt", "x"}}));
    const auto row = Row(100, saveDir);
    Exec(row);
    EXPECT_EQ(row->Snapshot().status, 3);
    EXPECT_FALSE(row->Snapshot().message.isEmpty());
    // The "lock" says that a package was unpacked, not that its result is usable: it is there
    // although the row failed.
    EXPECT_TRUE(QFileInfo(saveDir + "/lock").isFile());
}

TEST_F(TaskSyncAnalysisImplTest, TenFailuresEndInStateThreeWithTheLastText)
{
    bs::FindTaskMasterResultResp refused;
    refused.mutable_basic()->set_msg("无结果");
    fake.Set("FindTaskMasterResult", refused);
    const auto row = Row(100, saveDir);
    // Ten attempts give a single update, so the failures in between stay silent and only the final
    // one reaches the row's owner.
    EXPECT_EQ(Exec(row), 1);
    EXPECT_EQ(fake.CallCount("FindTaskMasterResult"), 10u);
    EXPECT_EQ(row->Snapshot().status, 3);
    EXPECT_EQ(row->Snapshot().message, "无结果");
}

TEST_F(TaskSyncAnalysisImplTest, APackageThatDoesNotUnpackIsFetchedAgain)
{
    int served = 0;
    const QByteArray good = MakeZip({{"tips.json", "{}"}});
    http.Route("GET", "/pkg.zip", [&served, good](const TestKit::HttpRequest&) {
        // The first request gets bytes that are no archive and each later one the good package.
        // Two requests in total therefore mean one failed unpacking and one success.
        return TestKit::HttpReply::Text(200, ++served == 1 ? QByteArray("not a zip") : good);
    });
    bs::FindTaskMasterResultResp reply;
    reply.mutable_basic()->set_ok(true);
    reply.set_url(http.Url("/pkg.zip").toStdString());
    fake.Set("FindTaskMasterResult", reply);
    const auto row = Row(100, saveDir);
    Exec(row);
    EXPECT_EQ(http.RequestCount("/pkg.zip"), 2);
    EXPECT_EQ(row->Snapshot().status, 6);
}

TEST_F(TaskSyncAnalysisImplTest, WithoutAFolderOfOursAndWithoutATaskIdNothingIsFetched)
{
    // Neither source of a folder is given: the save folder is a network share that is not ours,
    // and there is no task id to name a new one after. The row fails before the service is asked.
    auto info = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    info->set_task_status(static_cast<pb::TaskMasterStatus>(100));
    info->set_save_dir("//nas/share/x");
    const auto row = Record::NewSync(info);
    Exec(row);
    EXPECT_EQ(row->Snapshot().status, 3);
    EXPECT_EQ(fake.CallCount("FindTaskMasterResult"), 0u);
}

// The snapshot of a folder's files: relative path and content.
QMap<QString, QByteArray> Files(const QString& dir)
{
    QMap<QString, QByteArray> files;
    (void)FileSystem::TraverseDir(dir, [&](const QFileInfo& file) -> std::expected<void, QString> {
        QFile read(file.absoluteFilePath());
        read.open(QIODevice::ReadOnly);
        files.insert(QDir(dir).relativeFilePath(file.absoluteFilePath()), read.readAll());
        return {};
    });
    return files;
}

// A "save_dir" naming a folder of the customer's own files, named like ours:
// the result is fetched once, into a folder of ours that the next list finds
// again, the task uploads from there, and neither its upload nor a cancel
// touches the customer's folder.
TEST_F(TaskSyncAnalysisImplTest, ASaveDirOfTheCustomersFilesIsNeitherWrittenNorRemoved)
{
    const QString customer = root.path() + "/Documents/vendrel_shots";
    TestKit::WriteFile(customer + "/notes.txt", "mine");
    TestKit::WriteFile(customer + "/renders/a.png", "pixels");
    const auto before = Files(customer);
    // Without this check, two failed walks would give two empty maps, and the comparisons below
    // would pass without proving anything.
    ASSERT_EQ(before.size(), 2);

    // The package holds a task folder ready for upload.
    const TaskFolder task = NewTask();
    QMap<QString, QByteArray> package{{"tips.json", "{}"}};
    for (const QString name : {"taskInfo.json", "upload.json"})
        package.insert(name, *FileSystem::ReadFile(task.dir + "/" + name));
    ServePackage(MakeZip(package));

    const auto fetched = Row(100, customer);
    Exec(fetched);
    const QString own = fetched->Snapshot().resultDir;
    EXPECT_EQ(fetched->Snapshot().status, 6) << fetched->Snapshot().message.toStdString();
    // The name "vendrel_shots" begins like one of our folders, so a check of the prefix alone
    // would have accepted it.
    EXPECT_NE(own, customer);
    EXPECT_TRUE(TaskFolders::CheckOwnFolder(own).has_value()) << own.toStdString();
    EXPECT_TRUE(QFileInfo(own + "/lock").isFile());
    EXPECT_EQ(Files(customer), before);

    // The next list: the same folder and its "lock", nothing fetched again.
    const auto again = Row(100, customer);
    // Checked before Exec: making the row is enough to find the earlier folder and its result.
    EXPECT_EQ(again->Snapshot().status, 6);
    EXPECT_EQ(again->Snapshot().resultDir, own);
    Exec(again);
    EXPECT_EQ(fake.CallCount("FindTaskMasterResult"), 1u);
    EXPECT_EQ(http.RequestCount("/pkg.zip"), 1);

    // The upload takes the row's folder, and removes it once announced.
    const auto upload = Model::TaskUpload::New(pb::APP_TYPE_MAX, again->Snapshot().resultDir, "");
    EXPECT_EQ(upload->tmpDir, own);
    EXPECT_EQ(UploadTest::Run(upload).back().status, 8);
    EXPECT_EQ(ObjectJson(std::string(kJsonPrefix) + "taskInfo.json").toMap().value("Keep").toString(), "as is");
    EXPECT_FALSE(QFileInfo::exists(own));

    // Cancelled uploads of the customer's folder itself leave it as it is.
    const auto cancelled = Model::TaskUpload::New(pb::APP_TYPE_MAX, customer, "");
    UploadImpl(cancelled, {}).Clean();
    // The flag records that the cleaning step has run, not that the folder was removed, as the
    // comparison after it shows.
    EXPECT_TRUE(cancelled->Snapshot().cleaned);
    EXPECT_EQ(Files(customer), before);
}

// Another user made the save folder first, where the service's name put it
// in a temporary folder every user can write, and left a result of theirs in
// it: it is neither shown nor written into; the result is fetched into a new
// folder of this user's that only this user may enter.
TEST_F(TaskSyncAnalysisImplTest, ASaveFolderAnotherUserMadeFirstIsNeverUsed)
{
    if (!TestKit::OtherUser::Available())
        GTEST_SKIP() << TestKit::OtherUser::SkipReason();
    TestKit::OtherUser::SharedTemp shared;
    ASSERT_TRUE(shared.IsValid());
    const QString planted = shared.Path() + "/vendrel_1700000002";
    const QByteArray name = QFile::encodeName(planted);
    // The function runs as the other user and its return value comes back as the result, so 0
    // means that the folder and both files were made. Any failed step returns 1 and stops the test
    // here.
    ASSERT_EQ(TestKit::OtherUser::Run([name] {
                  if (::mkdir(name.constData(), 0755) != 0)
                      return 1;
                  for (const char* file : {"/lock", "/tips.json"}) {
                      const int fd = ::open((name + file).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                      // The content "{}" would read as a result without warnings, state 6. If the
                      // planted folder were accepted, the row would show that state at once.
                      if (fd < 0 || ::write(fd, "{}", 2) != 2)
                          return 1;
                      ::close(fd);
                  }
                  return 0;
              }),
              0);
    const QStringList theirs = QDir(planted).entryList(QDir::Files);

    ServePackage(MakeZip({{"tips.json", Tips()}}));
    const auto row = Row(100, planted);
    // State 2 right after making the row shows that the planted "lock" and tips were not taken as
    // a finished result.
    EXPECT_EQ(row->Snapshot().status, 2);
    EXPECT_EQ(Exec(row), 1);
    const QString own = row->Snapshot().resultDir;
    // State 4 comes from the warning in the served package, so the result shown is the fetched one
    // and not the planted one.
    EXPECT_EQ(row->Snapshot().status, 4) << row->Snapshot().message.toStdString();
    EXPECT_EQ(QFileInfo(own).path(), TaskFolders::CloudAnalysisFolder());
    struct stat made {};
    // lstat does not follow links, so a symbolic link in this place would be judged by itself and
    // not by its target.
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &made), 0);
    EXPECT_EQ(made.st_uid, ::geteuid());
    // The mask keeps the set-id and sticky bits besides the permissions, so the mode must be
    // exactly 0700 with none of them set.
    EXPECT_EQ(made.st_mode & 07777, 0700u);
    EXPECT_TRUE(QFileInfo(own + "/lock").isFile());
    EXPECT_EQ(QDir(planted).entryList(QDir::Files), theirs);

    // The next list finds this user's folder, not theirs.
    EXPECT_EQ(Row(100, planted)->Snapshot().resultDir, own);
}

TEST_F(TaskSyncAnalysisImplTest, ACancelEndsTheDownloadAndNoFurtherAttemptFollows)
{
    // The download has to be still open when the cancel arrives, so the package is served by a
    // stalled route.
    StallObject(http, "/pkg.zip");
    bs::FindTaskMasterResultResp reply;
    reply.mutable_basic()->set_ok(true);
    reply.set_url(http.Url("/pkg.zip").toStdString());
    fake.Set("FindTaskMasterResult", reply);
    const auto row = Row(100, saveDir);
    auto job = std::make_shared<TaskSyncAnalysisImpl>(row, [](Record::Type&) {});
    std::thread run([job] { job->Exec(); });
    // The result is kept and checked only after the join. An ASSERT here could leave the test with
    // the thread still joinable, and its destructor would end the whole program.
    const bool started = WaitFor([this] { return http.RequestCount("/pkg.zip") > 0; });
    job->Cancel();
    run.join();
    EXPECT_TRUE(started);
    EXPECT_EQ(fake.CallCount("FindTaskMasterResult"), 1u);
    // A cancelled fetch is not a failure: the row stays in state 2, and without a "lock" the
    // folder does not pass for a finished result.
    EXPECT_EQ(row->Snapshot().status, 2);
    EXPECT_FALSE(QFileInfo::exists(saveDir + "/lock"));
}

TEST_F(TaskSyncAnalysisImplTest, ACancelReachesTheServiceOnlyForADroppedRow)
{
    const auto completed = Row(100, saveDir);
    const auto running = Row(50, saveDir);
    const auto kept = Row(100, saveDir);
    // Only these two rows count as dropped. The third stays in the list, so its cancel must send
    // nothing.
    for (const auto& row : {completed, running})
        row->dismissed = true;
    // The kept row is cancelled first, so a wrong call from it has the longest time to arrive
    // before the counts are checked. None of the three jobs was run: Cancel works without Exec.
    TaskSyncAnalysisImpl(kept, {}).Cancel();
    TaskSyncAnalysisImpl(completed, {}).Cancel();
    TaskSyncAnalysisImpl(running, {}).Cancel();
    // The requests may arrive after Cancel has returned, so the test waits for them, at most 30
    // seconds each. The exact counts below then show that no second one came.
    EXPECT_TRUE(fake.WaitForCalls("DeleteTask", 1, std::chrono::seconds(30)));
    EXPECT_TRUE(fake.WaitForCalls("CancelTaskMaster", 1, std::chrono::seconds(30)));
    EXPECT_TRUE(completed->Snapshot().cancelRequested);
    EXPECT_EQ(running->Snapshot().status, 5);
    EXPECT_FALSE(kept->Snapshot().cancelRequested);
    EXPECT_EQ(fake.CallCount("DeleteTask"), 1u);
    EXPECT_EQ(fake.CallCount("CancelTaskMaster"), 1u);
}

} // namespace
