#pragma once
// Shared helpers of the upload tests: a signed-in session against the fake
// service, a moto bucket whose access the fake hands out sealed, task folders
// with a scene, assets and the extra lists, and a job run on the test thread
// that records the row at every update.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Download/DownloadTestKit.h"
#include "Model/TaskUpload.h"
#include "Upload/UploadImpl.h"
#include "Support/Files.h"

namespace VendrelTest {

inline const std::string& kUploadToken = kDownloadToken;
inline constexpr char kResourcePrefix[] = "upload/resource/42/";
inline constexpr char kJsonPrefix[] = "upload/json/task/";
inline constexpr char kOriginJsonPrefix[] = "upload/json/origin/";
inline constexpr int kProjectId = 7;
inline constexpr char kOutputDir[] = "D:/render/out";

// Writes `value` (maps, lists, texts, numbers) as JSON.
void WriteJson(const QString& path, const QVariant& value);
// The object key of a resource file as the upload names it: listed under
// `listedPath`, read from `realPath` (the listed path when empty).
std::string ResourceKey(const std::string& prefix, const QString& listedPath, const QString& realPath = QString());
// A path entry {"Local", "Server"}.
QVariantMap PathEntry(const QString& local, const QString& server);

// A task folder for a new task of `appType` with its scene named `scene`
// and two textures listed in upload.json; the folder is a scratch folder in
// the temporary folder, the scene and textures lie in the test's folder.
struct TaskFolder {
    QString dir;
    QString scene;
    QStringList textures;
    QString sceneKey; // the member of upload.json naming the scene

    // upload.json with the scene and the textures ("AssetsType": the scene
    // key and "Textures").
    QVariantMap UploadJson() const;
    void WriteUploadJson(const QVariantMap& json) const;
};

// A signed-in session, a moto bucket and a private application folder, as
// for the downloads.
class UploadTest : public DownloadTest {
protected:
    void SetUp() override;
    void TearDown() override;

    TaskFolder NewTask(pb::AppType appType = pb::APP_TYPE_MAX, const QString& scene = "x.max");
    // The configuration reply the fake gives: moto's access sealed, the
    // test's bucket and prefixes.
    bs::FindTaskUploadConfigResp ConfigReply() const;
    bs::FindTaskUploadConfigResp ConfigReplyAt(const QString& endpoint) const;
    // Every key in the bucket.
    std::set<std::string> BucketKeys() const;
    // One stored object; empty when missing.
    QByteArray Object(const std::string& key) const;
    QVariant ObjectJson(const std::string& key) const;
    // Runs a job for `row` on this thread; the row as it was at every update.
    std::vector<Model::TaskUpload> Run(const Model::TaskUpload::Type& row);
    // The states of `updates`, each once per run of equal states.
    static std::vector<int> States(const std::vector<Model::TaskUpload>& updates);
    // Makes the signed-in user's id `userId` through one asset sync.
    void SignIn(int userId);

    std::shared_ptr<UploadImpl> job;
};

} // namespace VendrelTest
