#include "S3/OpenUploads.h"

#include "FileSystem/Fd.h"
#include "Platform/Paths.h"
#include "S3/S3Request.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QXmlStreamReader>

#include <glog/logging.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace S3Detail {
namespace {

// An entry older than this is dropped unaborted: the keys that opened it
// have long expired, and no later call could abort it either.
constexpr qint64 kGiveUpSeconds = 30 * 24 * 3600;
// An empty entry is one being written, unless it has been empty this long.
constexpr qint64 kEmptyEntrySeconds = 3600;
// An abort the store refused (keys that may not abort it) is asked again
// after this long, not at every call.
constexpr qint64 kRefusedPauseSeconds = 3600;

QString Folder()
{
    return Platform::Paths::CacheDir("ObjectStoreUploads");
}

bool MakeFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // Upload ids let whoever has them add parts to the upload.
    return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
}

QString EntryName(const std::string& endpoint, const std::string& bucket, const std::string& key,
                  const QByteArray& uploadId)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QByteArray& part : {QByteArray::fromStdString(endpoint), QByteArray::fromStdString(bucket),
                                   QByteArray::fromStdString(key), uploadId}) {
        hash.addData(part);
        hash.addData("\n", 1);
    }
    return QString::fromLatin1(hash.result().toHex()) + ".json";
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

QByteArray ReadAll(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0 || bytes.size() > 64 * 1024)
            return bytes;
        bytes.append(buffer, int(got));
    }
}

struct Entry {
    std::string endpoint;
    std::string bucket;
    std::string key;
    QByteArray uploadId;     // empty: a create whose answer never came
    QSet<QByteArray> before; // such a create: the key's uploads open before it
    qint64 opened = 0;
    qint64 refused = 0; // when the store last refused to abort it; 0: never
};

QByteArray Serialise(const Entry& entry)
{
    QJsonObject object;
    object["endpoint"] = QString::fromStdString(entry.endpoint);
    object["bucket"] = QString::fromStdString(entry.bucket);
    object["key"] = QString::fromStdString(entry.key);
    if (!entry.uploadId.isEmpty())
        object["uploadId"] = QString::fromUtf8(entry.uploadId);
    else {
        QJsonArray before;
        for (const QByteArray& id : entry.before)
            before.append(QString::fromUtf8(id));
        object["before"] = before;
    }
    object["opened"] = double(entry.opened);
    if (entry.refused != 0)
        object["refused"] = double(entry.refused);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool Rewrite(int fd, const Entry& entry)
{
    return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, Serialise(entry)) &&
           ::fsync(fd) == 0;
}

bool Parse(const QByteArray& bytes, Entry& entry)
{
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    entry.endpoint = object.value("endpoint").toString().toStdString();
    entry.bucket = object.value("bucket").toString().toStdString();
    entry.key = object.value("key").toString().toStdString();
    entry.uploadId = object.value("uploadId").toString().toUtf8();
    entry.opened = qint64(object.value("opened").toDouble());
    entry.refused = qint64(object.value("refused").toDouble());
    for (const QJsonValue& id : object.value("before").toArray())
        entry.before.insert(id.toString().toUtf8());
    return !entry.endpoint.empty() && !entry.bucket.empty() && !entry.key.empty() &&
           (!entry.uploadId.isEmpty() || object.value("before").isArray());
}

// Writes the entry under `name`, locked; nothing when it cannot be written.
FileSystem::Fd WriteEntry(const QString& name, const Entry& written)
{
    const QString folder = Folder();
    if (!MakeFolder(folder)) {
        LOG(WARNING) << "无法记录未完成的分片上传: 无法创建文件夹 " << folder.toStdString();
        return {};
    }
    const QString path = QDir(folder).filePath(name);
    // Locked before anything is written, so a cleanup never takes the
    // entry of a running upload for one left open; a cleanup holds a new,
    // empty entry only for as long as it takes to see that it is empty.
    FileSystem::Fd fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid() || ::flock(fd.Get(), LOCK_EX) != 0) {
        LOG(WARNING) << "无法记录未完成的分片上传 " << path.toStdString();
        return {};
    }
    if (!Rewrite(fd.Get(), written))
        LOG(WARNING) << "无法记录未完成的分片上传 " << path.toStdString();
    return fd;
}

struct Unheld {
    FileSystem::Fd fd;
    QByteArray path;
    Entry entry;
};

// The ids of the uploads that run now, in this process or another: their
// entries are held. With `unheld`, the entries nobody holds go there, locked
// for the caller, and broken ones are dropped.
QSet<QByteArray> ScanEntries(const QDir& folder, qint64 now, std::vector<Unheld>* unheld)
{
    QSet<QByteArray> held;
    for (const QString& name : folder.entryList({"*.json"}, QDir::Files)) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        FileSystem::Fd fd(::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.Valid())
            continue;
        Entry entry;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (Parse(ReadAll(fd.Get()), entry))
                held.insert(entry.uploadId);
            continue;
        }
        if (!unheld)
            continue;
        struct stat info {};
        if (::fstat(fd.Get(), &info) != 0 || !Parse(ReadAll(fd.Get()), entry)) {
            if (info.st_size != 0 || now - qint64(info.st_mtime) > kEmptyEntrySeconds)
                ::unlink(path.constData());
            continue;
        }
        unheld->push_back({std::move(fd), path, entry});
    }
    return held;
}

// The ids a listing of the key's uploads names; nothing when the listing
// is not whole.
std::optional<QSet<QByteArray>> ParseOpenUploads(const QByteArray& xml, const std::string& key)
{
    QSet<QByteArray> ids;
    QXmlStreamReader reader(xml);
    QByteArray uploadKey;
    QByteArray uploadId;
    bool rootClosed = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Upload")) {
            uploadKey.clear();
            uploadId.clear();
        } else if (token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Key")) {
            uploadKey = reader.readElementText().toUtf8();
        } else if (token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("UploadId")) {
            uploadId = reader.readElementText().toUtf8();
        } else if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("Upload")) {
            if (uploadKey == QByteArray::fromStdString(key) && !uploadId.isEmpty())
                ids.insert(uploadId);
        } else if (token == QXmlStreamReader::EndElement &&
                   reader.name() == QLatin1String("ListMultipartUploadsResult")) {
            rootClosed = true;
        }
    }
    // A cut list would make every upload it leaves out look new.
    if (reader.hasError() || !rootClosed)
        return std::nullopt;
    return ids;
}

} // namespace

OpenUpload::OpenUpload() = default;
OpenUpload::~OpenUpload() = default;

void OpenUpload::Record(OpenUpload& entry, const std::string& endpoint, const std::string& bucket,
                        const std::string& key, const QByteArray& uploadId)
{
    const QString name = EntryName(endpoint, bucket, key, uploadId);
    FileSystem::Fd fd =
        WriteEntry(name, Entry{endpoint, bucket, key, uploadId, {}, QDateTime::currentSecsSinceEpoch(), 0});
    if (!fd.Valid())
        return;
    entry.fd_ = std::move(fd);
    entry.path_ = QDir(Folder()).filePath(name);
}

void RecordLostCreate(const std::string& endpoint, const std::string& bucket, const std::string& key,
                      const QSet<QByteArray>& before)
{
    // Written and let go at once: nothing runs that holds it.
    WriteEntry(EntryName(endpoint, bucket, key, "create-" + QUuid::createUuid().toByteArray(QUuid::Id128)),
               Entry{endpoint, bucket, key, {}, before, QDateTime::currentSecsSinceEpoch(), 0});
}

void OpenUpload::Forget()
{
    if (!fd_.Valid())
        return;
    // Removed while still held, so no cleanup reads it in between.
    ::unlink(QFile::encodeName(path_).constData());
    fd_.Reset();
}

AbortOutcome Abort(CURL* easy, const S3::Auth& auth, const std::string& bucket, const std::string& key,
                   const QByteArray& uploadId)
{
    Request request;
    request.method = "DELETE";
    request.bucket = bucket;
    request.key = key;
    request.query = {{"uploadId", uploadId}};
    const Net::Result result = Send(easy, auth, request);
    if (result.Ok() || (result.code == CURLE_OK && result.status == 404))
        return AbortOutcome::Gone;
    return result.code == CURLE_OK && result.status < 500 ? AbortOutcome::Refused : AbortOutcome::Unreached;
}

AbortOutcome AbortOpenedSince(CURL* easy, const S3::Auth& auth, const std::string& bucket, const std::string& key,
                              const QSet<QByteArray>& before, const QSet<QByteArray>& spared)
{
    const auto open = OpenUploadIds(easy, auth, bucket, key);
    if (!open)
        return AbortOutcome::Unreached;
    AbortOutcome outcome = AbortOutcome::Gone;
    for (const QByteArray& id : *open) {
        if (before.contains(id) || spared.contains(id))
            continue;
        const AbortOutcome one = Abort(easy, auth, bucket, key, id);
        if (one != AbortOutcome::Gone)
            outcome = one;
    }
    return outcome;
}

QSet<QByteArray> HeldUploadIds()
{
    const QDir folder(Folder());
    if (!folder.exists())
        return {};
    return ScanEntries(folder, QDateTime::currentSecsSinceEpoch(), nullptr);
}

void AbortLeftOpen(const S3::Auth& auth)
{
    const QDir folder(Folder());
    if (!folder.exists())
        return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // First every entry: a lost create must not take the upload of one that
    // runs now.
    std::vector<Unheld> unheld;
    const QSet<QByteArray> held = ScanEntries(folder, now, &unheld);

    Net::EasyHandle easy(nullptr, [](CURL*) {});
    bool unreachable = false;
    for (Unheld& item : unheld) {
        Entry& entry = item.entry;
        bool drop = now - entry.opened > kGiveUpSeconds;
        if (!drop && !unreachable && entry.endpoint == auth.Endpoint() && now - entry.refused >= kRefusedPauseSeconds) {
            if (!easy)
                easy = Net::NewEasy();
            // A lost create: what it may have opened, but none a running
            // upload holds.
            const AbortOutcome outcome =
                entry.uploadId.isEmpty()
                    ? AbortOpenedSince(easy.get(), auth, entry.bucket, entry.key, entry.before, held)
                    : Abort(easy.get(), auth, entry.bucket, entry.key, entry.uploadId);
            drop = outcome == AbortOutcome::Gone;
            // The store is still away: the next call tries again.
            unreachable = outcome == AbortOutcome::Unreached;
            if (drop)
                LOG(INFO) << "已中止遗留的分片上传 " << entry.bucket << "/" << entry.key;
            if (outcome == AbortOutcome::Refused) {
                entry.refused = now;
                Rewrite(item.fd.Get(), entry);
            }
        }
        if (drop)
            ::unlink(item.path.constData());
    }
}

std::optional<QSet<QByteArray>> OpenUploadIds(CURL* easy, const S3::Auth& auth, const std::string& bucket,
                                              const std::string& key)
{
    Request request;
    request.bucket = bucket;
    request.query = {{"uploads", ""}, {"prefix", QByteArray::fromStdString(key)}};
    // A reply cut in its head comes as a 200 without a body: asked again.
    request.accept = [&key](const Net::Result& reply) { return ParseOpenUploads(reply.body, key).has_value(); };
    const Net::Result result = Send(easy, auth, request);
    if (!result.Ok())
        return std::nullopt;
    return ParseOpenUploads(result.body, key);
}

} // namespace S3Detail
