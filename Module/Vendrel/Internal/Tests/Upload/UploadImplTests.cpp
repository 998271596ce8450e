// One upload job from start to end: a new task and a clone reaching state 8,
// every failure ending in state 7 with its text, and what feeds the tray's
// upload speed.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <Utils/FileSystem.h>
#include <Utils/Sync/GlobalSpeedCalculator.h>

#include "Main/LogCapture.h"
#include "Support/Files.h"
#include "Support/OtherUser.h"
#include "Support/SwapRace.h"
#include "Support/Wait.h"

#include "UploadTestKit.h"

namespace {

using namespace VendrelTest;
using FakeVendrel::CallRecord;
using FakeVendrel::Reply;

using UploadJob = UploadTest;

// One update with real numbers is enough. Updates whose size or percentage is still zero are
// passed over, so a state that was merely announced does not count as progress.
bool ProgressIn(const std::vector<Model::TaskUpload>& updates, int state)
{
    return std::any_of(updates.begin(), updates.end(), [state](const Model::TaskUpload& u) {
        return u.status == state && u.totalSize > 0 && u.percent > 0 && !u.countText.isEmpty();
    });
}

// The order and the duplicates of the record are kept, so callers can check both in one
// comparison. A record without the list gives an empty result.
QStringList Paths(const QVariant& record)
{
    QStringList paths;
    for (const QVariant& entry : record.toMap().value("fileListInfo").toList())
        paths << entry.toMap().value("path").toString();
    return paths;
}

// A task folder that is not one of ours (a local process or the service
// named it): the upload goes on to its announcement, but neither its end nor
// a cancel removes the folder; each says so in a warning.
TEST_F(UploadJob, AFolderNotOfOursIsUploadedButNeverRemoved)
{
    const TaskFolder task = NewTask();
    const QString elsewhere = root.path() + "/Documents/vendrel_shot";
    // The copy lies outside the place where NewTask puts its folders, and that is the sole
    // difference from an ordinary task.
    ASSERT_TRUE(FileSystem::CopyDir(task.dir, elsewhere).has_value());
    TestKit::LogCapture log;

    const auto row = Model::TaskUpload::New(pb::APP_TYPE_MAX, elsewhere, "");
    EXPECT_EQ(States(Run(row)), (std::vector<int>{1, 3, 4, 5, 6, 8}));
    EXPECT_EQ(fake.CallCount("NotifyTaskUploadSucceed"), 1u);
    EXPECT_TRUE(QFileInfo(elsewhere + "/taskInfo.json").isFile());

    // This job never ran Exec, so what is tested is the removal on its own, the way a cancel
    // reaches it.
    UploadImpl(Model::TaskUpload::New(pb::APP_TYPE_MAX, elsewhere, ""), {}).Clean();
    EXPECT_TRUE(QFileInfo(elsewhere + "/taskInfo.json").isFile());

    const auto warnings = log.Messages(google::GLOG_WARNING);
    const std::string folder = elsewhere.toStdString();
    const auto naming = [&folder](const std::string& line) { return line.find(folder) != std::string::npos; };
    // One warning comes from the end of the upload and one from Clean(). Counting just the lines
    // that name the folder keeps unrelated warnings from changing the result.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(), naming), 2);
}

TEST_F(UploadJob, NewTaskEndsInStateEightWithEveryFileStored)
{
    const TaskFolder task = NewTask();
    const QString notes = root.path() + "/extra/notes.txt";
    const QString lightMap = root.path() + "/extra/light.vrmap";
    TestKit::WriteFile(notes, "notes");
    TestKit::WriteFile(lightMap, "light map");
    // The wood texture is named here and under "Textures".
    const QVariantList others = {PathEntry(task.textures[0], "/D/tex/wood.png"),
                                 PathEntry(notes, "/D/extra/notes.txt")};
    const QVariantList lightMaps = {PathEntry(lightMap, "/unc/nas/light.vrmap")};
    // These two lists have no ".json" ending and do not go up as objects themselves. Their entries
    // are merged into upload.json, and the files they name are uploaded.
    WriteJson(task.dir + "/OtherFiles", others);
    WriteJson(task.dir + "/LightMapFiles", lightMaps);
    const auto row = Model::TaskUpload::New(pb::APP_TYPE_MAX, task.dir, "");
    const QString id = row->taskId;

    const auto updates = Run(row);

    // State 2 is absent because it belongs to a clone, which in turn skips state 3. The outer
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(States(updates), (std::vector<int>{1, 3, 4, 5, 6, 8}));
    EXPECT_TRUE(ProgressIn(updates, 3));
    EXPECT_TRUE(ProgressIn(updates, 5));
    const auto done = row->Snapshot();
    EXPECT_EQ(done.status, 8);
    EXPECT_TRUE(done.message.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(task.dir));

    // The scene x.max is packed as x.max.max.7z beside itself. It lies outside the task folder, so
    // it outlives the folder's removal checked above.
    const QString archive = task.scene + ".max.7z";
    ASSERT_TRUE(QFileInfo(archive).isFile());
    EXPECT_TRUE(QFileInfo(task.scene).isFile()) << "the scene stays beside its archive";
    // Eight objects are expected: five resources and three JSON files. The wood texture is listed
    // twice but has one key, so it takes one place in the bucket.
    const std::set<std::string> expected = {
        ResourceKey(kResourcePrefix, archive),          ResourceKey(kResourcePrefix, task.textures[0]),
        ResourceKey(kResourcePrefix, task.textures[1]), ResourceKey(kResourcePrefix, notes),
        ResourceKey(kResourcePrefix, lightMap),         std::string(kJsonPrefix) + "taskInfo.json",
        std::string(kJsonPrefix) + "upload.json",       std::string(kJsonPrefix) + "clientRecord.json",
    };
    EXPECT_EQ(BucketKeys(), expected);
    EXPECT_EQ(Object(ResourceKey(kResourcePrefix, task.textures[0])), "wood pixels");

    const QVariant record = ObjectJson(std::string(kJsonPrefix) + "clientRecord.json");
    EXPECT_EQ(record.toMap().value("resPrefix").toString(), kResourcePrefix);
    // The record follows the order of the lists: OtherFiles, LightMapFiles, then the scene and the
    // textures from upload.json. It has six entries for five resource files, because the wood
    // texture is recorded once for each list that names it.
    EXPECT_EQ(Paths(record),
              QStringList({task.textures[0], notes, lightMap, archive, task.textures[0], task.textures[1]}));
    const QVariantMap wood = record.toMap().value("fileListInfo").toList().at(0).toMap();
    EXPECT_EQ(wood.value("name").toString(), "wood.png");
    // "wood pixels" is 11 bytes long.
    EXPECT_EQ(wood.value("size").toLongLong(), 11);
    // The record does not hold the full key. A reader rebuilds it as resPrefix, then sign, then
    // the file's extension, and a clone depends on this to find resources stored earlier.
    EXPECT_EQ(std::string(kResourcePrefix) + wood.value("sign").toString().toStdString() + ".png",
              ResourceKey(kResourcePrefix, task.textures[0]));

    const QVariantMap upload = ObjectJson(std::string(kJsonPrefix) + "upload.json").toMap();
    // The two client lists are added behind the task's own types, and their names end in the task
    // id. Light maps come before other files here, the reverse of their order in the record.
    EXPECT_EQ(upload.value("AssetsType").toList(),
              QVariantList({"MaxFile", "Textures", "ClientLightMapFiles-" + id, "ClientOtherFiles-" + id}));
    // Both paths are rewritten to the archive's name, so the server side looks for the file that
    // was really stored and not for x.max.
    EXPECT_EQ(upload.value("MaxFile").toList().value(0).toMap(), PathEntry(archive, "/D/scenes/x.max.max.7z"));
    EXPECT_EQ(upload.value("ClientOtherFiles-" + id).toList(), others);
    EXPECT_EQ(upload.value("ClientLightMapFiles-" + id).toList(), lightMaps);

    const QVariantMap info = ObjectJson(std::string(kJsonPrefix) + "taskInfo.json").toMap();
    // A field the job has no use for must pass through unchanged, while the output path is written
    // into both cameras.
    EXPECT_EQ(info.value("Keep").toString(), "as is");
    const QVariantList cameras = info.value("AllCameras").toList();
    ASSERT_EQ(cameras.size(), 2);
    for (const QVariant& camera : cameras)
        EXPECT_EQ(camera.toMap().value("RendOutputPath").toString(), kOutputDir);

    const auto asked = fake.Calls("FindTaskUploadConfig");
    ASSERT_EQ(asked.size(), 1u);
    const auto request = asked[0].As<bs::FindTaskUploadConfigReq>();
    EXPECT_EQ(request.task_id(), id.toStdString());
    EXPECT_EQ(request.clone_task_id(), "");
    EXPECT_EQ(request.token(), kUploadToken);
    // The service is asked with the same task JSON that is later stored. Comparing parsed maps
    // leaves spacing and key order out of it.
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(request.task_json())).toVariant().toMap(), info);
    const auto announced = fake.Calls("NotifyTaskUploadSucceed");
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].As<bs::NotifyTaskUploadSucceedReq>().task_id(), id.toStdString());
}

TEST_F(UploadJob, CloneFetchesTheClonedTaskJsonAndReusesItsResources)
{
    const int userId = 1234;
    SignIn(userId);
    // A prefix found in the cloned record is used again for new files. An empty one falls back to
    // the signed-in user's own prefix, here upload/resource/1234/.
    const struct {
        QString originPrefix;
        QString expectedPrefix;
    } cases[] = {
        {"upload/resource/origin/", "upload/resource/origin/"},
        {"", QString("upload/resource/%1/").arg(userId)},
    };
    const QVariantMap oldEntry = {
        {"name", "old.png"}, {"path", "D:/old/old.png"}, {"sign", "0123456789abcdef0123456789abcdef"}, {"size", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.originPrefix.toStdString());
        const std::string origin = kOriginJsonPrefix;
        PutObject(origin + "clientRecord.json",
                  QJsonDocument::fromVariant(
                      QVariantMap{{"fileListInfo", QVariantList{oldEntry}}, {"resPrefix", c.originPrefix}})
                      .toJson());
        PutObject(origin + "upload.json",
                  R"({"AssetsType": ["MaxFile"], "MaxFile": [{"Local": "D:/old/x.max", "Server": "/D/old/x.max"}]})");
        PutObject(origin + "taskInfo.json", R"({"origin": true})");
        // Of these three extra objects just extra.json is taken over. The text file lacks the
        // ".json" ending, and the last name contains a backslash, which Windows would read as a
        // step into a sub-directory.
        PutObject(origin + "extra.json", "{}");
        PutObject(origin + "notes.txt", "not json");
        PutObject(origin + "sub\\evil.json", "{}");
        // Taken after the cloned task's objects are in place, so the expected set below is this
        // one plus what the upload adds.
        const auto before = BucketKeys();

        // The hash gives the two cases separate directories, so files left from the first cannot
        // feed the second.
        const QString dir = root.path() + "/clone" + QString::number(qHash(c.originPrefix));
        const QString extra = dir + "-files/extra.txt";
        TestKit::WriteFile(extra, "extra");
        // The folder has no upload.json of its own, so the one checked below has to come from the
        // cloned task.
        WriteJson(dir + "/taskInfo.json", QVariantMap{{"SceneInfo", QVariantMap{{"ProjectId", 99}}}, {"Own", true}});
        WriteJson(dir + "/OtherFiles", QVariantList{PathEntry(extra, "/D/extra.txt")});
        const auto row = Model::TaskUpload::New(pb::APP_TYPE_MAX, dir, "T-origin");
        // The calls of the previous case would otherwise be counted again where exactly one
        // request is expected.
        fake.ClearCalls();

        const auto updates = Run(row);

        EXPECT_EQ(States(updates), (std::vector<int>{1, 2, 4, 5, 6, 8}));
        EXPECT_EQ(row->Snapshot().message, "");
        auto expected = before;
        for (const char* name : {"taskInfo.json", "upload.json", "clientRecord.json", "extra.json"})
            expected.insert(std::string(kJsonPrefix) + name);
        // The extra file is the one new resource. The cloned task's texture gets no new object,
        // although its local path does not have to exist on this machine.
        expected.insert(ResourceKey(c.expectedPrefix.toStdString(), extra));
        EXPECT_EQ(BucketKeys(), expected);

        const QVariant record = ObjectJson(std::string(kJsonPrefix) + "clientRecord.json");
        EXPECT_EQ(record.toMap().value("resPrefix").toString(), c.expectedPrefix);
        // The clone's own files come first and the cloned entries follow. The old entry is carried
        // over field by field, including its sign, which still leads to the object stored for the
        // first task.
        EXPECT_EQ(Paths(record), QStringList({extra, "D:/old/old.png"}));
        EXPECT_EQ(record.toMap().value("fileListInfo").toList().value(1).toMap(), oldEntry);
        // Both sides have a taskInfo.json. The local one must win, or the clone would run with the
        // settings of the task it was made from.
        EXPECT_TRUE(ObjectJson(std::string(kJsonPrefix) + "taskInfo.json").toMap().value("Own").toBool());
        const QVariantMap upload = ObjectJson(std::string(kJsonPrefix) + "upload.json").toMap();
        EXPECT_EQ(upload.value("AssetsType").toList(), QVariantList({"MaxFile", "ClientOtherFiles-" + row->taskId}));
        const auto asked = fake.Calls("FindTaskUploadConfig");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].As<bs::FindTaskUploadConfigReq>().clone_task_id(), "T-origin");
    }
}

TEST_F(UploadJob, FailuresEndInStateSevenWithTheirText)
{
    // Two kinds of bad answer are told apart: a plain message is final after one call, while the
    // internal_server_error flag makes the job try again, up to 30 calls in all.
    bs::FindTaskUploadConfigResp refused;
    refused.mutable_basic()->set_msg("服务拒绝");
    bs::FindTaskUploadConfigResp internal;
    internal.mutable_basic()->set_msg("内部错误");
    internal.mutable_basic()->set_internal_server_error(true);
    bs::NotifyTaskUploadSucceedResp notRecorded;
    notRecorded.mutable_basic()->set_msg("通知失败");
    // The wrong secret is sealed with the same part of the token that the job uses, so the
    // configuration itself is accepted and the failure comes from the store.
    auto badKey = ConfigReply();
    badKey.mutable_oss_entry()->set_sk(Seal("wrong-secret", kUploadToken.substr(0, 16)));
    const auto shape = [](const TaskFolder& t, const QString& file) {
        return "文件内容格式错误 " + t.dir + "/" + file;
    };
    // One key is replaced and the rest of upload.json stays valid, so a failure can be put down to
    // that key alone.
    const auto editUpload = [](const TaskFolder& t, const char* key, const QVariant& value) {
        QVariantMap json = t.UploadJson();
        json.insert(key, value);
        t.WriteUploadJson(json);
    };

    // The call counts show how far a job got: 0 configuration calls means it failed on the local
    // taskInfo.json, 1 means the answer was used or final, 30 means the retries ran out. A notify
    // count of 0 means the job never came to its announcement.
    const struct {
        const char* name;
        std::function<void(const TaskFolder&)> arrange;
        std::function<QString(const TaskFolder&)> message; // expected start of the message
        std::size_t configCalls;
        std::size_t notifyCalls;
        QString cloneOf{};
    } cases[] = {
        {"taskInfo missing", [](const TaskFolder& t) { QFile::remove(t.dir + "/taskInfo.json"); },
         [](const TaskFolder&) { return QString(); }, 0, 0},
        {"taskInfo not JSON", [](const TaskFolder& t) { TestKit::WriteFile(t.dir + "/taskInfo.json", "{not json"); },
         [](const TaskFolder&) { return QString(); }, 0, 0},
        {"taskInfo not an object", [](const TaskFolder& t) { TestKit::WriteFile(t.dir + "/taskInfo.json", "[1]"); },
         [&](const TaskFolder& t) { return shape(t, "taskInfo.json"); }, 0, 0},
        {"refusal", [&](const TaskFolder&) { fake.Set("FindTaskUploadConfig", refused); },
         [](const TaskFolder&) { return QString("服务拒绝"); }, 1, 0},
        {"transport failure",
         [&](const TaskFolder&) {
             fake.Set("FindTaskUploadConfig", Reply::Error(grpc::StatusCode::UNAVAILABLE, "down"));
         },
         [](const TaskFolder&) { return QString("请求服务器失败: "); }, 30, 0},
        {"internal error", [&](const TaskFolder&) { fake.Set("FindTaskUploadConfig", internal); },
         [](const TaskFolder&) { return QString("内部错误"); }, 30, 0},
        {"pause during the retries",
         [&](const TaskFolder&) {
             // The count includes the call being handled, so the stop comes during the third. The
             // answer would normally lead to a fourth try; ending at 3 with "Cancelled" shows that
             // the retry loop notices the stop.
             fake.SetHandler("FindTaskUploadConfig", [&](const CallRecord&) {
                 if (fake.CallCount("FindTaskUploadConfig") == 3)
                     job->Stop();
                 return Reply::Of(internal);
             });
         },
         [](const TaskFolder&) { return QString("Cancelled"); }, 3, 0},
        {"clone without the cloned task's record", [](const TaskFolder&) {},
         [](const TaskFolder&) { return QString("读取clientRecord.json失败"); }, 1, 0, "T-gone"},
        {"missing file", [](const TaskFolder& t) { QFile::remove(t.textures[1]); },
         [](const TaskFolder& t) {
             return "读取文件失败\n" + t.textures[1] + "\n请检查文件是否存在，可联系客服协助处理。";
         },
         1, 0},
        {"upload.json not an object", [](const TaskFolder& t) { TestKit::WriteFile(t.dir + "/upload.json", "[]"); },
         [&](const TaskFolder& t) { return shape(t, "upload.json"); }, 1, 0},
        {"scene entry not an object", [&](const TaskFolder& t) { editUpload(t, "MaxFile", QVariantList{5}); },
         [&](const TaskFolder& t) { return shape(t, "upload.json"); }, 1, 0},
        {"AssetsType not an array", [&](const TaskFolder& t) { editUpload(t, "AssetsType", "Textures"); },
         [&](const TaskFolder& t) { return shape(t, "upload.json"); }, 1, 0},
        {"AssetsType name not text", [&](const TaskFolder& t) { editUpload(t, "AssetsType", QVariantList{1}); },
         [&](const TaskFolder& t) { return shape(t, "upload.json"); }, 1, 0},
        {"asset not an object", [&](const TaskFolder& t) { editUpload(t, "Textures", QVariantList{"wood.png"}); },
         [&](const TaskFolder& t) { return shape(t, "upload.json"); }, 1, 0},
        {"OtherFiles not an array",
         [](const TaskFolder& t) { WriteJson(t.dir + "/OtherFiles", PathEntry(t.textures[0], "/x")); },
         [&](const TaskFolder& t) { return shape(t, "OtherFiles"); }, 1, 0},
        {"LightMapFiles element not an object",
         [](const TaskFolder& t) { WriteJson(t.dir + "/LightMapFiles", QVariantList{"x"}); },
         [&](const TaskFolder& t) { return shape(t, "LightMapFiles"); }, 1, 0},
        {"store refuses the access key", [&](const TaskFolder&) { fake.Set("FindTaskUploadConfig", badKey); },
         [](const TaskFolder&) { return QString(); }, 1, 0},
        {"announcement fails 30 times", [&](const TaskFolder&) { fake.Set("NotifyTaskUploadSucceed", notRecorded); },
         [](const TaskFolder&) { return QString("通知失败"); }, 1, 30},
        {"cloned record's list not an array",
         [&](const TaskFolder&) {
             // The three JSON objects are all present, so the fetch succeeds and the list of the
             // wrong type is what fails. The message names the copy in the task folder, because
             // the cloned files are read from there.
             const std::string origin = kOriginJsonPrefix;
             PutObject(origin + "clientRecord.json", R"({"fileListInfo": "old.png", "resPrefix": ""})");
             PutObject(origin + "upload.json", R"({"AssetsType": []})");
             PutObject(origin + "taskInfo.json", "{}");
         },
         [&](const TaskFolder& t) { return shape(t, "clientRecord.json"); }, 1, 0, "T-origin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The good configuration is set before arrange runs, so a case overrides just what it
        // needs and nothing is inherited from the case before. The row is made last, after the
        // folder has been damaged.
        fake.Clear("FindTaskUploadConfig");
        fake.Clear("NotifyTaskUploadSucceed");
        fake.Set("FindTaskUploadConfig", ConfigReply());
        fake.ClearCalls();
        const TaskFolder task = NewTask();
        c.arrange(task);
        const auto row = Model::TaskUpload::New(pb::APP_TYPE_MAX, task.dir, c.cloneOf);

        Run(row);

        const auto done = row->Snapshot();
        EXPECT_EQ(done.status, 7);
        // Every text starts with an empty string, so for cases that expect no fixed wording this
        // line is the real check on the message.
        EXPECT_FALSE(done.message.isEmpty());
        EXPECT_TRUE(done.message.startsWith(c.message(task))) << done.message.toStdString();
        EXPECT_EQ(fake.CallCount("FindTaskUploadConfig"), c.configCalls);
        EXPECT_EQ(fake.CallCount("NotifyTaskUploadSucceed"), c.notifyCalls);
        EXPECT_TRUE(QFileInfo(task.dir).isDir()) << "a failed upload keeps its folder";
    }
    // The failed announcement came after every object was stored.
    EXPECT_TRUE(BucketKeys().count(std::string(kJsonPrefix) + "clientRecord.json"));
}

// A service or store that cannot be reached, times out or refuses the keys:
// the row reads a sentence after the Part's prefix or the object's name, and
// the transport's own words are in the log.
TEST_F(UploadJob, UnreachablePartsReadAsSentencesWithTheRawTextInTheLog)
{
    const QString connect = "无法连接服务器，请检查网络连接后重试。";
    const int closed = TestKit::ClosedPort();
    const QString closedStore = QString("http://127.0.0.1:%1").arg(closed);
    // Imitates the wording of a transport error. The address in it has to turn up in the log,
    // while the row shows the plain sentence instead.
    const std::string refused = "failed to connect to all addresses; last error: UNKNOWN: ipv4:127.0.0.1:9: "
                                "Connection refused";
    auto badKey = ConfigReply();
    badKey.mutable_oss_entry()->set_sk(Seal("wrong-secret", kUploadToken.substr(0, 16)));
    // The start and end are compared separately because an object key, different for each run, can
    // stand between them. Where both are the same text, no such part is expected.
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString starts; // the message, from its start ...
        QString ends;   // ... to its end
        std::string logged;
        QString cloneOf{};
    } cases[] = {
        {"service refuses the connection",
         [&] { fake.Set("FindTaskUploadConfig", Reply::Error(grpc::StatusCode::UNAVAILABLE, refused)); },
         "请求服务器失败: " + connect, "请求服务器失败: " + connect, "ipv4:127.0.0.1:9: Connection refused", ""},
        {"announcement times out",
         [&] {
             fake.Set("NotifyTaskUploadSucceed",
                      Reply::Error(grpc::StatusCode::DEADLINE_EXCEEDED, "Deadline Exceeded"));
         },
         "请求服务器失败: 连接服务器超时，请检查网络后重试。", "请求服务器失败: 连接服务器超时，请检查网络后重试。",
         "请求服务器失败: Deadline Exceeded", ""},
        {"store on a closed port", [&] { fake.Set("FindTaskUploadConfig", ConfigReplyAt(closedStore)); },
         "上传 " + QString::fromStdString(bucket) + "/", " 失败: " + connect, "port " + std::to_string(closed), ""},
        {"cloned task's store on a closed port", [&] { fake.Set("FindTaskUploadConfig", ConfigReplyAt(closedStore)); },
         "列举对象失败 ", ": " + connect, "port " + std::to_string(closed), "T-origin"},
        {"store refuses the access key", [&] { fake.Set("FindTaskUploadConfig", badKey); },
         "上传 " + QString::fromStdString(bucket) + "/", " 失败: 服务器返回错误（HTTP 403），请稍后重试。", "HTTP 403 ",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Clear("FindTaskUploadConfig");
        fake.Clear("NotifyTaskUploadSucceed");
        fake.Set("FindTaskUploadConfig", ConfigReply());
        const TaskFolder task = NewTask();
        c.arrange();
        // Created anew for each case and after its arrangement, so a line logged by an earlier
        // case cannot satisfy the check below.
        TestKit::LogCapture log;

        Run(Model::TaskUpload::New(pb::APP_TYPE_MAX, task.dir, c.cloneOf));

        // The row was made inside the call to Run, so it is reached through the job that the
        // fixture keeps.
        const QString message = job->Task()->Snapshot().message;
        EXPECT_EQ(job->Task()->Snapshot().status, 7);
        EXPECT_TRUE(message.startsWith(c.starts)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(c.ends)) << message.toStdString();
        EXPECT_TRUE(log.Contains(c.logged)) << "the raw text goes to the log";
    }
}

TEST_F(UploadJob, StaleJobWritesNothingMoreToItsRow)
{
    // Paused inside its configuration call, then continued: by a new job
    // (retired), or only with the row reset (its own context cancelled).
    for (const bool retired : {true, false}) {
        SCOPED_TRACE(retired ? "retired" : "continued");
        // held tells the test that the worker is inside the call, and open lets the call return.
        // Both are guarded by the mutex, and being local to the loop they start false for each
        // round.
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        bool held = false;
        bs::FindTaskUploadConfigResp internal;
        internal.mutable_basic()->set_msg("内部错误");
        internal.mutable_basic()->set_internal_server_error(true);
        // The wait is limited to 20 seconds, so the fake service's thread is not blocked for good
        // if the test ends early. The answer is one that a live job would retry.
        fake.SetHandler("FindTaskUploadConfig", [&](const CallRecord&) {
            std::unique_lock lock(mutex);
            held = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
            return Reply::Of(internal);
        });
        const auto row = Model::TaskUpload::New(pb::APP_TYPE_MAX, NewTask().dir, "");
        // Atomic because the worker thread counts up while the test thread reads.
        std::atomic<int> updates{0};
        auto stale = std::make_shared<UploadImpl>(row, [&updates](std::shared_ptr<Model::TaskUpload>&) { ++updates; });
        std::thread worker([stale] { stale->Exec(); });
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return held; }));
        }
        // Stop comes first and the row is reset after it, as when the user continues a paused
        // upload. With row->stopped false again, the old job can learn that it is finished just
        // from its own cancelled state.
        stale->Stop();
        {
            auto lock = row->Lock();
            row->status = 0;
            row->stopped = false;
        }
        if (retired)
            stale->Retire();
        // Read after Stop and Retire, so an update that those calls cause themselves is not held
        // against the job.
        const int before = updates;
        {
            std::lock_guard lock(mutex);
            open = true;
            changed.notify_all();
        }
        // Once the worker has been joined it can write nothing more, so the checks below see its
        // final effect.
        worker.join();
        EXPECT_EQ(updates, before);
        const auto after = row->Snapshot();
        EXPECT_EQ(after.status, 0);
        EXPECT_TRUE(after.message.isEmpty());
        // The answer asked for a retry, so a count of 1 proves that the old job gave up at once
        // and did not call again on behalf of the new one.
        EXPECT_EQ(fake.CallCount("FindTaskUploadConfig"), 1u);
        fake.ClearCalls();
    }
}

TEST_F(UploadJob, OnlyTheUploadFeedsTheGlobalUploadSpeed)
{
    // Reports every 20 milliseconds let the waits below collect several of them quickly.
    Sync::GlobalSpeedCalculator::Timing speedTiming;
    speedTiming.reportInterval = std::chrono::milliseconds(20);
    Sync::GlobalSpeedCalculator::Timing::Set(speedTiming);
    auto* speed = Sync::GlobalSpeedCalculator::Instance();
    QStringList texts;
    // The calculator lives as long as the process: the connection ends with
    // the test, before `texts`.
    QObject receiver;
    // With a receiver object given, Qt runs the lambda in that object's thread even when the
    // signal is emitted in another, so the list needs no lock.
    QObject::connect(speed, &Sync::GlobalSpeedCalculator::SglUploadNetSpeed, &receiver,
                     [&texts](const QString& t) { texts << t; });

    // A large scene is compressed, then nothing reaches the store.
    TaskFolder task = NewTask();
    // Four MiB of changing bytes give the compression enough work to report progress. The values
    // follow i * 7919 / 8 cut to one byte: i = 1 gives 989, stored as 221. The product passes 32
    // bits for large i, and the unsigned type makes that wrap around instead of being undefined.
    QByteArray scene(4 << 20, '\0');
    for (int i = 0; i < scene.size(); ++i)
        scene[i] = static_cast<char>((static_cast<unsigned>(i) * 7919u) >> 3);
    TestKit::WriteFile(task.scene, scene);
    // On a closed port the job still compresses the scene but cannot send a byte, which separates
    // the two sources of progress.
    fake.Set("FindTaskUploadConfig", ConfigReplyAt(QString("http://127.0.0.1:%1").arg(TestKit::ClosedPort())));
    const auto updates = Run(Model::TaskUpload::New(pb::APP_TYPE_MAX, task.dir, ""));
    EXPECT_TRUE(ProgressIn(updates, 3));
    EXPECT_EQ(States(updates), (std::vector<int>{1, 3, 4, 5, 7}));
    // Three more reports are awaited after the job has ended, so figures that arrive late from the
    // compression would still be caught by the loop.
    const int seen = texts.size();
    ASSERT_TRUE(WaitFor([&] { return texts.size() >= seen + 3; }));
    for (const QString& text : texts)
        EXPECT_EQ(text, "0.00Kbps");

    fake.Set("FindTaskUploadConfig", ConfigReply());
    Run(Model::TaskUpload::New(pb::APP_TYPE_MAX, NewTask().dir, ""));
    // After a real upload at least one report must differ from zero. Without this half, a
    // calculator that is never fed would pass the test as well.
    EXPECT_TRUE(WaitFor([&] { return texts.count("0.00Kbps") < texts.size(); }));
}

// The task folder's own JSON files go up as the walk found them: a link in
// the folder to a file outside is none of them, and a file swapped for such
// a link while the upload runs fails the upload, saying so, with nothing of
// the outside file sent.
TEST_F(UploadJob, TheFolderFilesGoUpAsListedNeverThroughALinkOut)
{
    // The timing is shared by the whole process, so the current values are copied and two of them
    // changed; the last line of the test puts the defaults back.
    S3::Timing s3 = S3::Timing::Get();
    s3.objectWorkers = 1;                             // the scene and textures first, the JSON files last
    s3.reportInterval = std::chrono::milliseconds(0); // a report for the scene's first bytes
    S3::Timing::Set(s3);
    QByteArray secret = "{\"secret\": \"stays here\"}";
    const QString outside = root.path() + "/private/secret.json";
    TestKit::WriteFile(outside, secret);
    const TaskFolder task = NewTask();
    // This link is there before the upload starts, so the walk itself has to leave it out. The
    // swap further down tests the other moment, after the walk.
    ASSERT_TRUE(QFile::link(outside, task.dir + "/planted.json"));
    bool swapped = false;
    std::vector<Model::TaskUpload> updates;
    // The job is built here and not through Run, because the swap has to happen inside the update
    // callback while the upload is under way.
    job = std::make_shared<UploadImpl>(
        Model::TaskUpload::New(pb::APP_TYPE_MAX, task.dir, ""), [&](std::shared_ptr<Model::TaskUpload>& row) {
            updates.push_back(row->Snapshot());
            // State 5 with bytes already sent means that the walk is over and the single worker is
            // still ahead of the JSON files. The flag limits the swap to one time.
            if (swapped || updates.back().status != 5 || updates.back().doneSize <= 0)
                return;
            swapped = true;
            // As long as the file it replaces, so a reader by path
            // would send it up whole.
            secret = secret.leftJustified(int(QFileInfo(task.dir + "/taskInfo.json").size()), ' ');
            TestKit::WriteFile(outside, secret);
            // QFile::rename does not overwrite, so the original must be removed before the link
            // takes its name. A failed ASSERT leaves just this callback, not the test.
            ASSERT_TRUE(QFile::link(outside, task.dir + "/taskInfo.json.new"));
            ASSERT_TRUE(QFile::remove(task.dir + "/taskInfo.json"));
            ASSERT_TRUE(QFile::rename(task.dir + "/taskInfo.json.new", task.dir + "/taskInfo.json"));
        });
    job->Exec();
    // If the callback never met its condition, the upload would simply succeed and the checks
    // below would say nothing about a swap.
    ASSERT_TRUE(swapped);
    ASSERT_EQ(States(updates).back(), 7);
    EXPECT_TRUE(updates.back().message.contains("文件在上传前被替换")) << updates.back().message.toStdString();
    // The planted link has no object at all, whereas the swapped file makes the upload fail: it
    // was listed, so it cannot be passed over quietly.
    EXPECT_EQ(BucketKeys().count(std::string(kJsonPrefix) + "planted.json"), 0u);
    EXPECT_FALSE(Object(std::string(kJsonPrefix) + "taskInfo.json").contains("stays here"))
        << "the outside file went up as taskInfo.json";
    // The outside file must also be left as it was, neither emptied nor removed along with the
    // link.
    EXPECT_EQ(TestKit::ReadFile(outside), secret);
    S3::Timing::Set({});
}

// Another user who can write in a sub-folder of a task folder swaps that
// sub-folder for a link to a folder of ours, over and over, while the job
// removes the task folder: nothing of ours goes.
TEST(UploadJobRemoval, LosesNothingOutsideWhileAnotherUserSwapsASubFolder)
{
    // The race needs a second user account that can be used from here; where there is none the
    // test is skipped and does not count as failed.
    if (!TestKit::OtherUser::Available())
        GTEST_SKIP() << TestKit::OtherUser::SkipReason();
    const TestKit::OtherUser::SharedTemp shared; // the system temporary folder meanwhile
    ASSERT_TRUE(shared.IsValid());
    // The folder lies directly in the temporary folder that SharedTemp has put in place, and
    // "maps" is the sub-folder that gets swapped.
    const QString folder = shared.Path() + "/vendrel_race";
    // A cancel removes the task folder as the end of an upload does.
    const auto race = TestKit::SwapRace::Race(shared.Path(), folder, folder + "/maps", [&] {
        // A new row and job for each call, since Clean needs nothing but the folder's path and no
        // upload has to run before it.
        UploadImpl(Model::TaskUpload::New(pb::APP_TYPE_MAX, folder, ""), {}).Clean();
    });
    // A race that could not be set up, or a swapper that ended with an error, would leave the
    // victim folder untouched for the wrong reason, so both are checked before the comparison.
    ASSERT_TRUE(race.failure.isEmpty()) << race.failure.toStdString();
    EXPECT_EQ(race.swapperStatus, 0);
    // The victim folder's contents before and after are compared as a whole, so a single lost
    // entry in any round is enough to fail.
    EXPECT_TRUE(race.after == race.before) << "the victim folder had " << race.before.size() << " entries, now "
                                           << race.after.size() << " after " << race.rounds << " rounds";
}

} // namespace
