/*
 * Builds the world an upload test runs in and reads back what the upload left there. SetUp
 * shortens the retry and transfer timings and gives the fake service its replies, NewTask writes a
 * task folder with its scene and textures to disk, and Run executes one job while collecting a
 * snapshot of the row at each update. BucketKeys, Object and ObjectJson then fetch from the bucket
 * with moto's own access, not through the job. Replies have to be handed to the fake before the
 * session or a job asks for them.
 */
#include "UploadTestKit.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <Platform/RegistryStore.h>
#include <Utils/S3.h>

#include "Common/VendrelTiming.h"
#include "Upload/Uploader.h"

namespace VendrelTest {

void WriteJson(const QString& path, const QVariant& value)
{
    TestKit::WriteFile(path, QJsonDocument::fromVariant(value).toJson());
}

// The name is the MD5 of the listed path with forward slashes, the modification time in
// milliseconds and the size, joined without separators; the suffix comes from the file really
// read. For "a\b.png" of 11 bytes the hashed text is "a/b.png", the time, then "11", and the key
// ends in ".png". Touching or rewriting the file changes the key, so compute it while the file is
// as the upload reads it.
std::string ResourceKey(const std::string& prefix, const QString& listedPath, const QString& realPath)
{
    const QString listed = QString(listedPath).replace('\\', '/');
    const QFileInfo info(realPath.isEmpty() ? listed : realPath);
    const QByteArray text =
        (listed + QString::number(info.lastModified().toMSecsSinceEpoch()) + QString::number(info.size())).toUtf8();
    return prefix + QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toStdString() + "." +
           info.suffix().toStdString();
}

QVariantMap PathEntry(const QString& local, const QString& server)
{
    return {{"Local", local}, {"Server", server}};
}

QVariantMap TaskFolder::UploadJson() const
{
    QVariantList textures;
    // The local list hides the member of the same name, hence "this->".
    for (const QString& texture : this->textures)
        textures << PathEntry(texture, "/D/tex/" + QFileInfo(texture).fileName());
    return {{"AssetsType", QVariantList{sceneKey, "Textures"}},
            {sceneKey, QVariantList{PathEntry(scene, "/D/scenes/" + QFileInfo(scene).fileName())}},
            {"Textures", textures}};
}

void TaskFolder::WriteUploadJson(const QVariantMap& json) const
{
    WriteJson(dir + "/upload.json", json);
}

void UploadTest::SetUp()
{
    DownloadTest::SetUp();
    // A failed ASSERT in the base class only leaves that function, so the failure has to be asked
    // for here.
    if (HasFatalFailure())
        return;
    // Changing a copy of the current timing keeps the values not named here.
    VendrelTiming timing = VendrelTiming::Get();
    timing.uploadConfigRetryPause = std::chrono::milliseconds(5);
    timing.uploadNotifyRetryPause = std::chrono::milliseconds(5);
    VendrelTiming::Set(timing);
    S3::Timing s3 = S3::Timing::Get();
    s3.reportInterval = std::chrono::milliseconds(10);
    s3.retryPause = std::chrono::milliseconds(10);
    s3.connectTimeout = std::chrono::seconds(3);
    s3.requestTimeout = std::chrono::seconds(5);
    S3::Timing::Set(s3);

    // Render environments: the task's project has an output folder.
    bs::FindRenderConfigResp config;
    config.mutable_basic()->set_ok(true);
    auto* other = config.add_render_env_list();
    // The entry of another project comes first, so taking the first entry instead of the one with
    // the task's project id would give "D:/elsewhere".
    other->set_id(kProjectId + 1);
    other->set_render_output_dir("D:/elsewhere");
    auto* env = config.add_render_env_list();
    env->set_id(kProjectId);
    env->set_render_output_dir(kOutputDir);
    fake.Push("FindRenderConfig", config);
    ASSERT_TRUE(session->FindRenderConfig().basic().ok());

    fake.Set("FindTaskUploadConfig", ConfigReply());
}

void UploadTest::TearDown()
{
    // The queue ends before the base class takes down what its jobs work with.
    Uploader::Shutdown();
    (void)Platform::RegistryStore("HKEY_CURRENT_USER\\Network\\").remove("");
    DownloadTest::TearDown();
}

TaskFolder UploadTest::NewTask(pb::AppType appType, const QString& scene)
{
    // The counter runs through the whole process, so two tasks never share a folder name, even
    // across tests.
    static int count = 0;
    TaskFolder task;
    const QString name = QString("task%1").arg(++count);
    // A scratch folder as the DCC scripts make it: the upload removes only
    // task folders of that kind.
    task.dir = QDir::tempPath() + "/vendrel_" + name;
    task.scene = root.path() + "/scenes/" + name + "/" + scene;
    task.textures =
        QStringList{root.path() + "/tex/" + name + "/wood.png", root.path() + "/tex/" + name + "/stone.jpg"};
    // Any type other than C4D and MYA falls back to the "MaxFile" key.
    task.sceneKey = appType == pb::APP_TYPE_C4D ? "C4dFile" : appType == pb::APP_TYPE_MYA ? "MayaFile" : "MaxFile";
    // 65541 bytes: 64 KiB of filler and the five letters of "scene".
    TestKit::WriteFile(task.scene, QByteArray(64 * 1024, 's') + "scene");
    TestKit::WriteFile(task.textures[0], "wood pixels");
    TestKit::WriteFile(task.textures[1], "stone pixels");
    const QVariantList cameras = {QVariantMap{{"name", "cam1"}, {"isAct", true}},
                                  QVariantMap{{"name", "cam2"}, {"isAct", false}}};
    WriteJson(task.dir + "/taskInfo.json",
              QVariantMap{{"SceneInfo", QVariantMap{{"CgFileName", scene}, {"ProjectId", kProjectId}}},
                          {"AllCameras", cameras},
                          {"Keep", "as is"}});
    task.WriteUploadJson(task.UploadJson());
    return task;
}

bs::FindTaskUploadConfigResp UploadTest::ConfigReply() const
{
    return ConfigReplyAt(moto.endpoint);
}

bs::FindTaskUploadConfigResp UploadTest::ConfigReplyAt(const QString& endpoint) const
{
    bs::FindTaskUploadConfigResp reply;
    reply.mutable_basic()->set_ok(true);
    *reply.mutable_oss_entry() = SealedEntry();
    // Set after the entry is assigned, because the assignment replaces the whole message, endpoint
    // included.
    reply.mutable_oss_entry()->set_endpoint(endpoint.toStdString());
    reply.set_bucket(bucket);
    reply.set_resource_prefix(kResourcePrefix);
    reply.set_json_prefix(kJsonPrefix);
    reply.set_origin_json_prefix(kOriginJsonPrefix);
    return reply;
}

namespace {

S3::Auth::Type MotoAuth(const TestKit::MotoState& moto)
{
    return S3::Auth::New(moto.accessKey.toStdString(), moto.secretKey.toStdString(), moto.endpoint.toStdString(),
                         moto.region.toStdString(), false);
}

} // namespace

std::set<std::string> UploadTest::BucketKeys() const
{
    std::set<std::string> keys;
    const auto listed = S3::ListObjects(MotoAuth(moto), bucket, "");
    // The error is read only when the check fails, as gtest evaluates the streamed text only then.
    // The test goes on with an empty set.
    EXPECT_TRUE(listed.has_value()) << listed.error();
    if (listed) {
        for (const auto& object : *listed)
            keys.insert(object.key);
    }
    return keys;
}

// A failed download and a stored object of zero bytes both give an empty array, so use BucketKeys
// to tell them apart.
QByteArray UploadTest::Object(const std::string& key) const
{
    const QString path = root.path() + "/fetched/" + QString::number(qHash(QString::fromStdString(key)));
    QFile::remove(path);
    const auto fetched = S3::Download(Sync::Context::New(), MotoAuth(moto),
                                      S3::DownloadObject::New(bucket, key, path.toStdString()), nullptr);
    if (!fetched)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariant UploadTest::ObjectJson(const std::string& key) const
{
    // Bytes that are no JSON, or a missing object, give an invalid QVariant.
    return QJsonDocument::fromJson(Object(key)).toVariant();
}

std::vector<Model::TaskUpload> UploadTest::Run(const Model::TaskUpload::Type& row)
{
    // Shared with the callback, because the job stays in the member after this function returns
    // and still holds the callback.
    auto updates = std::make_shared<std::vector<Model::TaskUpload>>();
    job = std::make_shared<UploadImpl>(
        row, [updates](std::shared_ptr<Model::TaskUpload>& task) { updates->push_back(task->Snapshot()); });
    job->Exec();
    return *updates;
}

// Only neighbours are merged: 0, 5, 5, 8 gives 0, 5, 8, while 5, 0, 5 stays as it is.
std::vector<int> UploadTest::States(const std::vector<Model::TaskUpload>& updates)
{
    std::vector<int> states;
    for (const auto& update : updates) {
        if (states.empty() || states.back() != update.status)
            states.push_back(update.status);
    }
    return states;
}

void UploadTest::SignIn(int userId)
{
    auto reply = SyncReply(1);
    reply.mutable_basic_asset()->set_is_dirty(true);
    reply.mutable_basic_asset()->mutable_user_info()->set_user_id(userId);
    fake.Push("SyncAsset", reply);
    session->SyncAsset();
    // A failure here ends only this helper; the calling test runs on unless it checks
    // HasFatalFailure.
    ASSERT_EQ(session->GetUserId(), userId);
}

} // namespace VendrelTest
