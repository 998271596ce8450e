// The steps of an upload job that decide what goes to object storage and
// under which keys: scene compression, the cloned task's JSON files, the file
// list with clientRecord.json, and the size and signature of one file.
#include "Upload/UploadImpl.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <glog/logging.h>

#include <sys/stat.h>

#include <Utils/FileSystem.h>
#include <Utils/Zip.h>

#include "Model/TaskFiles.h"
#include "Upload/SceneArchive.h"
#include "Upload/TransferFailure.h"
#include "Upload/UploadJson.h"

namespace {

std::string Text(const QString& text)
{
    return text.toStdString();
}

QString Quoted(const QString& key)
{
    return "\"" + key + "\"";
}

// A key's last part may become a file of the task folder only when it is a
// plain name.
bool IsPlainName(const QString& name)
{
    // A "/" needs no test, as the caller passes what follows the last one. A backslash does, being
    // a separator on Windows: "p/..\x.json" leaves "..\x.json", which is refused.
    return !name.isEmpty() && !name.contains('\\') && name != "." && name != "..";
}

} // namespace

QString UploadImpl::TaskPath(const QString& name) const
{
    return FileSystem::Join({tmpDir, name});
}

std::expected<void, QString> UploadImpl::WriteTaskJson(const QString& name, const Json::Value& value)
{
    // Clean can remove the folder from another thread while a step is still running.
    if (!QFileInfo(tmpDir).isDir())
        return std::unexpected(QStringLiteral("任务文件夹不存在 ") + tmpDir);
    return FileSystem::WriteJsonFileWithJsonCPP(TaskPath(name), value);
}

// Packs the scene and points upload.json at the archive; AddAssets later reads that file again
// from disk, so what is written here is what it sees. When there is nothing to pack or packing
// fails, the step still succeeds and upload.json stays as it was; entries of the wrong shape or a
// failed write end the job.
std::expected<void, QString> UploadImpl::CompressSceneFile()
{
    const QString file = TaskPath(Model::TaskFiles::kUpload);
    auto json = FileSystem::ReadJsonFileWithJsonCPP(file);
    if (!json) {
        LOG(WARNING) << "UploadImpl::CompressSceneFile " << Text(json.error());
        LOG(WARNING) << "不执行场景压缩";
        return {};
    }
    if (!json->isObject())
        return std::unexpected(UploadJson::ShapeError(file, QStringLiteral("不是JSON对象")));
    const auto scene = SceneArchive::ForAppType(appType);
    if (!scene) {
        LOG(WARNING) << "AppType: " << appType << " 不知道upload.json中场景路径key";
        return {};
    }
    const std::string key = Text(scene->key);
    const auto entries = UploadJson::Array(*json, key, file);
    if (!entries)
        return std::unexpected(entries.error());
    // Only the first entry under the scene key is packed; any further ones keep their paths.
    const auto first = UploadJson::ObjectAt(*entries, 0, file, Quoted(scene->key));
    if (!first)
        return std::unexpected(first.error());
    const auto path = UploadJson::Text(*first, "Local", file);
    // When Local fails, its error is copied into server, so the one check below covers both and
    // *path may be read after it.
    const auto server = path ? UploadJson::Text(*first, "Server", file) : path;
    if (!server)
        return std::unexpected(server.error());
    LOG(INFO) << "获取到场景路径为: " << Text(*path);
    if (path->isEmpty()) {
        LOG(WARNING) << "获取到场景路径为空 不执行场景压缩";
        return {};
    }
    // Keeps a repeated run from packing twice: "D:/s/a.max" becomes "D:/s/a.max.max.7z", which
    // ends in ".max.7z" and is left alone next time. Case counts, so "a.MAX.7Z" would be packed.
    if (path->endsWith(scene->suffix, Qt::CaseSensitive)) {
        LOG(WARNING) << "场景已经压缩过 不执行场景压缩";
        return {};
    }
    const QString archive = *path + scene->suffix;
    LOG(INFO) << "Compress: " << Text(*path) << " => " << Text(archive);
    // Packing reports progress to the row, but its bytes are not counted as uploaded.
    const auto packed = Zip::Compress(context, Text(*path), Text(archive), OnSpeed(false));
    // If a cancel caused the failure, the flag check of the next step ends the job.
    if (!packed) {
        // The scene then goes up as it is.
        LOG(WARNING) << "压缩场景失败 " << packed.error();
        return {};
    }
    // Working on a copy of the entry keeps its other members. Local and Server get the same suffix
    // so that they go on naming the same file.
    Json::Value entry = (*entries)[0];
    entry["Local"] = Text(archive);
    entry["Server"] = Text(*server + scene->suffix);
    (*json)[key][0] = entry;
    if (const auto written = WriteTaskJson(Model::TaskFiles::kUpload, *json); !written) {
        LOG(ERROR) << Text(taskId) << " 写入upload.json失败 " << Text(written.error());
        return written;
    }
    return {};
}

// Fills the clone's folder with the JSON files of the cloned task, which TakeOriginResourcePrefix,
// MergeExtraLists and CarryOriginRecord then read from disk.
std::expected<void, QString> UploadImpl::DownloadOriginTaskJson()
{
    const auto listed = S3::ListObjects(context, auth, bucket, origin_json_prefix, std::string());
    if (!listed) {
        LOG(ERROR) << Text(taskId) << " 列举源任务json失败 " << listed.error();
        return std::unexpected(TransferFailure::OfStore(listed.error()));
    }
    std::list<S3::DownloadObject::Type> objects;
    for (const S3::ObjectInfo& object : *listed) {
        const QString key = QString::fromStdString(object.key);
        // The cloned task's taskInfo.json must not replace a file of that name in this folder. The
        // test looks at the end of the key, so "p/mytaskInfo.json" is skipped too.
        if (key.size() <= 4 || !key.endsWith(".json") || key.endsWith("taskInfo.json"))
            continue;
        // Drops the folders of the key: "p/q/upload.json" gives "upload.json". In a key without
        // "/", lastIndexOf returns -1 and the whole key is the name.
        const QString name = key.mid(key.lastIndexOf('/') + 1);
        if (!IsPlainName(name)) {
            LOG(WARNING) << Text(taskId) << " 跳过不能作为文件名的对象 " << object.key;
            continue;
        }
        objects.push_back(S3::DownloadObject::New(bucket, object.key, Text(TaskPath(name)), object.size));
    }
    const auto fetched = S3::Download(context, auth, objects, OnSpeed(true));
    if (!fetched) {
        LOG(ERROR) << Text(taskId) << " 下载源任务json失败 " << fetched.error();
        return std::unexpected(TransferFailure::OfStore(fetched.error()));
    }
    return {};
}

// Tries the path as listed first and the drive mapping only if that is no file. Name, size and
// time come from the file found, but path and signature use the listed form, so a file reached
// through a mapping keeps the identity of its drive path.
std::expected<UploadImpl::FileInfo, QString> UploadImpl::GetFileInfo(const QString& path)
{
    const QString listed = QString(path).replace('\\', '/');
    QString real = listed;
    if (!QFileInfo(real).isFile()) {
        // Only an upper-case drive letter is looked for in the path.
        const QString drive = listed.left(2).toUpper();
        const QString remote = driveMap.value(drive);
        // With "Z:" mapped to "\\srv\share", "Z:/a/b.png" becomes "\\srv\share\a\b.png" on
        // Windows.
        if (!remote.isEmpty())
            real = QDir::toNativeSeparators(real.replace(drive, remote, Qt::CaseSensitive));
    }
    const QFileInfo found(real);
    if (!found.isFile()) {
        LOG(ERROR) << "获取文件信息失败 " << Text(path);
        return std::unexpected(QStringLiteral("读取文件失败\n%1\n请检查文件是否存在，可联系客服协助处理。").arg(path));
    }
    FileInfo info;
    info.name = found.fileName();
    info.suffix = found.suffix();
    info.path = listed;
    info.size = found.size();
    const qint64 modified = found.lastModified().toMSecsSinceEpoch();
    // For "D:/a.png", modified at 1000 ms and 20 bytes long, the hashed text is "D:/a.png100020".
    // The content is not read: a new time or size gives a new signature, and equal files at two
    // paths get different ones.
    const QByteArray signed_ = (listed + QString::number(modified) + QString::number(info.size)).toUtf8();
    info.sign = QString::fromLatin1(QCryptographicHash::hash(signed_, QCryptographicHash::Md5).toHex());
    info.realPath = real;
    return info;
}

std::expected<void, QString> UploadImpl::AddFile(const QString& local)
{
    const auto info = GetFileInfo(local);
    if (!info)
        return std::unexpected(info.error());
    // With the prefix "upload/resource/42/" a PNG is stored as "upload/resource/42/<sign>.png"; a
    // file without a suffix gets a key that ends in ".".
    const QString key = QString::fromStdString(resource_prefix) + info->sign + "." + info->suffix;
    // A file listed twice has the same signature and thus the same key: it is uploaded once but
    // recorded twice, so the record still reflects every listing.
    if (!uploadKeys.contains(key)) {
        uploadKeys.insert(key);
        uploads.push_back(S3::UploadObject::New(Text(info->realPath), bucket, Text(key), -1, std::string()));
    }
    fileListInfo.append(info->ToVariantMap());
    return {};
}

std::expected<void, QString> UploadImpl::MergeExtraLists(const QMap<QString, QVariantList>& lists)
{
    const QString file = TaskPath(Model::TaskFiles::kUpload);
    auto json = UploadJson::ReadObject(file);
    std::expected<Json::Value, QString> types = std::unexpected(json ? QString() : json.error());
    if (json)
        types = UploadJson::Array(*json, "AssetsType", file);
    if (!types) {
        LOG(ERROR) << Text(taskId) << " 读取upload.json失败 " << Text(types.error());
        return std::unexpected(types.error());
    }
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        // types is a separate copy of the array, so it has to be put back into the document after
        // the loop.
        types->append(Text(it.key()));
        Json::Value group(Json::arrayValue);
        for (const QVariant& element : it.value()) {
            // Only Local and Server are taken over; a missing one becomes an empty text.
            const QVariantMap object = element.toMap();
            Json::Value entry(Json::objectValue);
            entry["Local"] = Text(object.value("Local").toString());
            entry["Server"] = Text(object.value("Server").toString());
            group.append(entry);
        }
        (*json)[Text(it.key())] = group;
    }
    (*json)["AssetsType"] = *types;
    if (const auto written = WriteTaskJson(Model::TaskFiles::kUpload, *json); !written) {
        LOG(ERROR) << Text(taskId) << " 写入upload.json失败 " << Text(written.error());
        return written;
    }
    return {};
}

// A missing list file is normal and is skipped; an unreadable or misshapen one, or a listed file
// that cannot be found, fails the step. The files are added to the upload here, while their lists
// are returned for MergeExtraLists.
std::expected<QMap<QString, QVariantList>, QString> UploadImpl::AddExtraLists()
{
    QMap<QString, QVariantList> extra;
    for (const QString name : {Model::TaskFiles::kOtherFiles, Model::TaskFiles::kLightMapFiles}) {
        const QString file = TaskPath(name);
        if (!QFileInfo::exists(file)) {
            LOG(INFO) << Text(taskId) << " 不存在 " << Text(file);
            continue;
        }
        const auto read = FileSystem::ReadJsonFile(file);
        if (!read) {
            LOG(ERROR) << Text(taskId) << " " << Text(read.error());
            return std::unexpected(read.error());
        }
        if (read->type() != QVariant::List)
            return std::unexpected(UploadJson::ShapeError(file, QStringLiteral("不是数组")));
        const QVariantList list = read->toList();
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].type() != QVariant::Map)
                return std::unexpected(UploadJson::ShapeError(file, QStringLiteral("第%1项不是对象").arg(i + 1)));
            if (auto added = AddFile(list[i].toMap().value("Local").toString()); !added)
                return std::unexpected(added.error());
        }
        // For task 17, a list named "X" gets the key "ClientX-17". An empty list gets its key too
        // and ends up as an empty group in upload.json.
        extra.insert("Client" + name + "-" + taskId, list);
    }
    return extra;
}

// Goes through two levels: "AssetsType" holds names, and each name is the key of an array of file
// entries in the same document. The first bad entry or missing file fails the whole step, so no
// partial set is uploaded.
std::expected<void, QString> UploadImpl::AddAssets()
{
    const QString file = TaskPath(Model::TaskFiles::kUpload);
    const auto json = UploadJson::ReadObject(file);
    if (!json)
        return std::unexpected(json.error());
    const auto types = UploadJson::Array(*json, "AssetsType", file);
    if (!types)
        return std::unexpected(types.error());
    for (Json::ArrayIndex i = 0; i < types->size(); ++i) {
        const Json::Value& name = (*types)[i];
        // Checked before asString, because the name is used as a key below.
        if (!name.isString())
            return std::unexpected(
                UploadJson::ShapeError(file, QStringLiteral("\"AssetsType\" 的第%1项不是文本").arg(i + 1)));
        const auto group = UploadJson::Array(*json, name.asString(), file);
        if (!group)
            return std::unexpected(group.error());
        for (Json::ArrayIndex j = 0; j < group->size(); ++j) {
            const auto element = UploadJson::ObjectAt(*group, j, file, Quoted(QString::fromStdString(name.asString())));
            if (!element)
                return std::unexpected(element.error());
            const auto local = UploadJson::Text(*element, "Local", file);
            if (!local)
                return std::unexpected(local.error());
            if (auto added = AddFile(*local); !added)
                return std::unexpected(added.error());
        }
    }
    return {};
}

// Adds to the file records but not to the uploads, since these files are already in storage. It
// must run before ListUploadFiles writes clientRecord.json, the very file it reads.
std::expected<void, QString> UploadImpl::CarryOriginRecord()
{
    const QString file = TaskPath(Model::TaskFiles::kClientRecord);
    const auto record = UploadJson::ReadObject(file);
    if (!record)
        return std::unexpected(record.error());
    const auto entries = UploadJson::Array(*record, "fileListInfo", file);
    if (!entries)
        return std::unexpected(entries.error());
    for (Json::ArrayIndex i = 0; i < entries->size(); ++i) {
        const auto entry = UploadJson::ObjectAt(*entries, i, file, QStringLiteral("\"fileListInfo\""));
        if (!entry)
            return std::unexpected(entry.error());
        QVariantMap carried;
        // Together with size these are the members that ToVariantMap writes, so carried and new
        // records have one shape; other members are dropped.
        for (const char* key : {"name", "path", "sign"}) {
            const auto text = UploadJson::Text(*entry, key, file);
            if (!text)
                return std::unexpected(text.error());
            carried.insert(key, *text);
        }
        const auto size = UploadJson::Int64(*entry, "size", file);
        if (!size)
            return std::unexpected(size.error());
        carried.insert("size", static_cast<qlonglong>(*size));
        fileListInfo.append(carried);
    }
    return {};
}

std::expected<std::list<std::shared_ptr<S3::UploadObject>>, QString> UploadImpl::ListUploadFiles()
{
    // These members are filled by the helpers below, so leftovers of an earlier call would be
    // listed again.
    uploads.clear();
    uploadKeys.clear();
    fileListInfo.clear();

    // The customer's further files and light maps, kept for upload.json.
    const auto extra = AddExtraLists();
    if (!extra)
        return std::unexpected(extra.error());
    // AddAssets is skipped for a clone, so the files named in the cloned task's upload.json need
    // not exist on this machine.
    if (cloneTaskId.isEmpty()) {
        if (auto added = AddAssets(); !added)
            return std::unexpected(added.error());
    }
    // Merged only after AddAssets: AddExtraLists has already recorded these files, and AddAssets
    // would record them a second time if it found their groups in upload.json.
    if (!extra->isEmpty()) {
        if (auto merged = MergeExtraLists(*extra); !merged)
            return std::unexpected(merged.error());
    }
    if (!cloneTaskId.isEmpty()) {
        // The clone refers to the cloned task's stored files.
        if (auto carried = CarryOriginRecord(); !carried) {
            LOG(ERROR) << Text(taskId) << " 读取clientRecord.json失败 " << Text(carried.error());
            return std::unexpected(carried.error());
        }
    }

    // Built once all records are in, and written before the walk so that the walk picks up the new
    // file rather than the old one.
    const QVariantMap record = {{"fileListInfo", fileListInfo}, {"resPrefix", QString::fromStdString(resource_prefix)}};
    if (auto written = WriteTaskJson(Model::TaskFiles::kClientRecord, UploadJson::FromVariant(record)); !written) {
        LOG(ERROR) << Text(taskId) << " 写入clientRecord.json失败 " << Text(written.error());
        return std::unexpected(written.error());
    }

    // Every JSON file of the folder goes up under the task's JSON prefix;
    // the upload reads only the file the walk opened (its identity is
    // checked at each read): a name swapped for a link after the walk sends
    // nothing else up.
    FileSystem::WalkOptions options;
    options.hidden = false;
    options.subFolders = false;
    const auto walked = FileSystem::Walk(
        tmpDir,
        [this](const FileSystem::WalkedFile& file) -> std::expected<FileSystem::WalkStep, QString> {
            // Case counts here: "a.JSON" is not uploaded.
            if (!file.relative.endsWith(".json", Qt::CaseSensitive))
                return FileSystem::WalkStep::Next;
            const auto opened = file.Open();
            if (!opened)
                return std::unexpected(opened.error());
            // fstat asks the open descriptor, not the path, so the identity belongs to the file
            // that was really opened.
            struct stat identity {};
            if (::fstat((*opened)->Descriptor(), &identity) != 0)
                return std::unexpected(QStringLiteral("无法读取文件 ") + file.path);
            // The local path is in the file system's encoding, while the key is UTF-8: prefix "j/"
            // and "upload.json" give "j/upload.json".
            auto object = S3::UploadObject::New(QFile::encodeName(file.path).toStdString(), bucket,
                                                json_prefix + Text(file.relative), -1, std::string());
            object->device = identity.st_dev;
            object->inode = identity.st_ino;
            // These objects bypass uploadKeys and fileListInfo: the JSON files are uploaded but do
            // not appear in the record, which is already written.
            uploads.push_back(object);
            return FileSystem::WalkStep::Next;
        },
        options);
    if (!walked) {
        LOG(ERROR) << Text(taskId) << " 读取任务文件夹失败 " << Text(walked.error());
        return std::unexpected(walked.error());
    }
    return uploads;
}
