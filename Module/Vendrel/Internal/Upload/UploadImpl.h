#pragma once
// One upload of one task folder: fetch the upload configuration, fetch the
// cloned task's JSON files or compress the scene, list the files, upload
// them, announce the task and remove the folder. Exec runs the steps on the
// calling thread and reports every state and progress change through the row
// and the update callback; Stop and Clean come from another thread.
//
// The row is shared with the GUI thread: every write takes the row's lock
// and the callback runs after it is released. A job whose row was handed to a
// later job (Retire), or whose context was cancelled while its row is neither
// stopped nor cleaned any more (a continue), writes nothing more to the row.
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <expected>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include <json/value.h>

#include <Utils/S3.h>
#include <Utils/Sync/Context.h>
#include <Utils/Sync/Speed.h>

#include "Model/TaskUpload.h"

class UploadImpl {
public:
    using Update = std::function<void(std::shared_ptr<Model::TaskUpload>&)>;

    // Size and signature of one listed file.
    struct FileInfo {
        QString name; // file name with suffix
        QString path; // the path as listed, with "/" separators
        qint64 size = 0;
        QString sign;     // MD5 of path, modification time and size
        QString suffix;   // after the last "." of the name
        QString realPath; // the path opened (after a drive mapping)

        // {"name", "path", "sign", "size"}: one entry of "fileListInfo".
        QVariantMap ToVariantMap() const;
    };

    UploadImpl(std::shared_ptr<Model::TaskUpload> task, Update onUpdate);
    ~UploadImpl();
    UploadImpl(const UploadImpl&) = delete;
    UploadImpl& operator=(const UploadImpl&) = delete;

    // Runs the steps; returns when the job has ended. Never throws.
    void Exec();
    // Pause: marks the row stopped and cancels the running transfer.
    void Stop();
    // Cancel: marks the row cleaned, cancels the running transfer and
    // removes the task folder (RemoveTaskFolder).
    void Clean();
    // The job's row has been handed to a later job (or the queue ends): this
    // one cancels its transfer, ends at its next check and writes nothing
    // more to the row.
    void Retire();

    const std::shared_ptr<Model::TaskUpload>& Task() const { return task; }

private:
    // Steps of Exec, in order.
    std::expected<void, QString> FindUploadConfig();
    std::expected<void, QString> DownloadOriginTaskJson();
    std::expected<void, QString> CompressSceneFile();
    std::expected<std::list<std::shared_ptr<S3::UploadObject>>, QString> ListUploadFiles();
    std::expected<void, QString> Upload(const std::list<std::shared_ptr<S3::UploadObject>>& list);
    std::expected<void, QString> NotifyUploadSucceed();

    void Run();
    // The clone's resource prefix from the cloned task's clientRecord.json.
    std::expected<void, QString> TakeOriginResourcePrefix();
    std::expected<FileInfo, QString> GetFileInfo(const QString& path);
    // Adds the file of `local` to the upload list (once per key) and to the
    // file records (always).
    std::expected<void, QString> AddFile(const QString& local);
    // The parts of ListUploadFiles: the files of "OtherFiles" and
    // "LightMapFiles" (their lists by "Client" key), the groups named in
    // upload.json's "AssetsType", and the cloned task's file records.
    std::expected<QMap<QString, QVariantList>, QString> AddExtraLists();
    std::expected<void, QString> AddAssets();
    std::expected<void, QString> CarryOriginRecord();
    std::expected<void, QString> MergeExtraLists(const QMap<QString, QVariantList>& lists);
    // Writes a JSON file of the task folder; fails once the folder is gone,
    // so a cancelled job never brings it back.
    std::expected<void, QString> WriteTaskJson(const QString& name, const Json::Value& value);
    QString TaskPath(const QString& name) const;

    // Removes the task folder when it is one of our task folders
    // (TaskFolders::CheckOwnFolder); any other folder stays, with a warning.
    void RemoveTaskFolder() const;
    void UpdateStatus(int status, const QString& message);
    void ResetProgress();
    // Applies `change` to the row under its lock unless the job may no longer
    // write to it; then calls the update callback when `notify` is set.
    bool WriteRow(const std::function<void(Model::TaskUpload&)>& change, bool notify);
    // The row's flags or the job's own state say stop (read under the lock).
    bool ShouldEnd() const;
    // A progress callback for a transfer; `countsAsUpload` adds its bytes to
    // the tray's global upload speed.
    S3::Progress OnSpeed(bool countsAsUpload);

    std::shared_ptr<Sync::Context> context;
    QMap<QString, QString> driveMap;
    std::shared_ptr<Model::TaskUpload> task;
    Update onUpdate;
    std::shared_ptr<S3::Auth> auth;
    std::string bucket;
    std::string json_prefix;
    std::string resource_prefix;
    std::string origin_json_prefix;

    // Fixed fields of the row, copied once.
    QString taskId;
    QString tmpDir;
    QString cloneTaskId;
    QString sceneName;
    int appType = 0;

    // Written under the row's lock.
    bool retired = false;

    // Working state of ListUploadFiles.
    std::list<std::shared_ptr<S3::UploadObject>> uploads;
    QSet<QString> uploadKeys;
    QVariantList fileListInfo;
};
