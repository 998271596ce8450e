#include "Utils/S3.h"

#include "Http/ProgressReporter.h"
#include "S3/ByteBudget.h"
#include "S3/OpenUploads.h"
#include "S3/Parallel.h"
#include "S3/S3Request.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <vector>

namespace S3 {
namespace {

QString Where(const UploadObject& object)
{
    return QString::fromStdString("上传 " + object.bucket + "/" + object.key + " 失败");
}

std::expected<void, std::string> Failed(const Auth& auth, const Net::Result& result, const UploadObject& object)
{
    return std::unexpected(S3Detail::Describe(auth, result, Where(object)));
}

// A hex MD5 as the Content-MD5 header wants it (Base64 of the bytes).
QByteArray ContentMd5(const std::string& md5)
{
    const QByteArray hex = QByteArray::fromStdString(md5).trimmed();
    if (hex.size() != 32 || QByteArray::fromHex(hex).toHex() != hex.toLower())
        return {};
    return QByteArray::fromHex(hex).toBase64();
}

// The MD5 the store checks the bytes against on arrival; for a single-part
// object it also becomes the ETag, which a download verifies.
QByteArray BodyMd5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64();
}

// Part buffers of one call, handed from a sent part to the next one: a
// fresh buffer per part costs the system a page fault per 4 KiB on first
// touch and an unmap when freed, for every part. The pool never holds more
// buffers than were in use at once, which the byte budget caps.
class PartBuffers {
public:
    QByteArray Take()
    {
        std::lock_guard lock(mutex_);
        if (free_.empty())
            return {};
        QByteArray bytes = std::move(free_.back());
        free_.pop_back();
        return bytes;
    }

    // Only a buffer nothing else refers to, so the next part writes into it
    // in place.
    void Give(QByteArray&& bytes)
    {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(bytes));
    }

private:
    std::mutex mutex_;
    std::vector<QByteArray> free_;
};

// What one call shares between its objects and parts.
struct Call {
    const Auth& auth;
    const Sync::Context::Type& context;
    Net::ProgressReporter& reporter;
    S3Detail::ByteBudget& budget;
    PartBuffers& partBuffers;
};

// A slice of the file read once into `bytes`: the payload hash and every
// attempt to send it use these bytes, so the hash always matches what goes
// out.
std::expected<void, std::string> ReadSlice(const UploadObject& object, qint64 offset, qint64 length, QByteArray& bytes)
{
    // Non-blocking while opened: a pipe put in the file's place must not
    // hang the upload.
    const int fd = ::open(object.localPath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(Where(object).toStdString() + ": 无法读取文件 " + object.localPath);
    struct stat opened {};
    const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    const bool checked = object.device != 0 || object.inode != 0;
    if (!regular || (checked && (opened.st_dev != object.device || opened.st_ino != object.inode))) {
        ::close(fd);
        return std::unexpected(Where(object).toStdString() + ": 文件在上传前被替换 " + object.localPath);
    }
    QFile file;
    bytes.resize(int(length));
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || !file.seek(offset) ||
        file.read(bytes.data(), length) != length)
        return std::unexpected(Where(object).toStdString() + ": 无法读取文件 " + object.localPath);
    return {};
}

std::expected<void, std::string> PutWhole(CURL* easy, const Call& call, const UploadObject& object, qint64 size)
{
    if (!call.budget.Take(size, call.context))
        return std::unexpected(Where(object).toStdString() + ": 已取消");
    const S3Detail::BudgetHold hold(call.budget, size);
    QByteArray body;
    if (auto read = ReadSlice(object, 0, size, body); !read)
        return read;
    S3Detail::Request request;
    request.method = "PUT";
    request.bucket = object.bucket;
    request.key = object.key;
    request.body = body;
    request.metadataCall = false;
    request.context = call.context;
    request.onBytes = [&call](qint64 bytes) { call.reporter.Add(bytes); };
    // A digest the caller took earlier also catches a file changed since.
    const QByteArray given = ContentMd5(object.md5);
    request.headers.append({"Content-MD5", given.isEmpty() ? BodyMd5(body) : given});
    const Net::Result result = S3Detail::Send(easy, call.auth, request);
    if (!result.Ok())
        return Failed(call.auth, result, object);
    return {};
}

// The ETag a store gives an object joined from these parts: the MD5 of the
// parts' MD5s, then the part count. Empty when a part's ETag is no MD5.
QByteArray JoinedEtag(const std::vector<QByteArray>& etags)
{
    QByteArray digests;
    for (const QByteArray& etag : etags) {
        const QByteArray hex = QByteArray(etag).replace('"', "").trimmed().toLower();
        const QByteArray bytes = QByteArray::fromHex(hex);
        if (hex.size() != 32 || bytes.toHex() != hex)
            return {};
        digests += bytes;
    }
    return QCryptographicHash::hash(digests, QCryptographicHash::Md5).toHex() + "-" +
           QByteArray::number(qulonglong(etags.size()));
}

// Whether the object under the key is the one these parts make: a
// completion whose reply was lost is done, and its repeat finds no upload.
bool StoredAsJoined(CURL* easy, const Auth& auth, const UploadObject& object, const std::vector<QByteArray>& etags)
{
    const QByteArray expected = JoinedEtag(etags);
    if (expected.isEmpty())
        return false;
    S3Detail::Request head;
    head.method = "HEAD";
    head.bucket = object.bucket;
    head.key = object.key;
    const Net::Result result = S3Detail::Send(easy, auth, head);
    return result.Ok() && QByteArray(result.headers.value("etag")).replace('"', "").trimmed().toLower() == expected;
}

// The upload id a create's reply names; empty unless the reply is a whole
// document: a reply cut in its head comes as a 200 without a body.
QByteArray CreatedUploadId(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    QByteArray uploadId;
    bool rootClosed = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("UploadId"))
            uploadId = reader.readElementText().toUtf8();
        else if (token == QXmlStreamReader::EndElement &&
                 reader.name() == QLatin1String("InitiateMultipartUploadResult"))
            rootClosed = true;
    }
    return reader.hasError() || !rootClosed ? QByteArray() : uploadId;
}

std::expected<void, std::string> PutMultipart(CURL* easy, const Call& call, const UploadObject& object, qint64 size)
{
    const Auth& auth = call.auth;
    const Sync::Context::Type& context = call.context;
    const Timing timing = Timing::Get();
    S3Detail::Request start;
    start.method = "POST";
    start.bucket = object.bucket;
    start.key = object.key;
    start.query = {{"uploads", ""}};
    start.context = context;
    // What was open for this key before, to tell an upload that a create
    // with a lost reply opened from one of someone else's.
    const auto openBefore = S3Detail::OpenUploadIds(easy, auth, object.bucket, object.key);
    bool retried = false;
    start.onRetry = [&retried](const Net::Result&) { retried = true; };
    // A reply that names no upload is lost like any other: the store
    // opened one all the same.
    start.accept = [](const Net::Result& reply) { return !CreatedUploadId(reply.body).isEmpty(); };
    const Net::Result started = S3Detail::Send(easy, auth, start);
    const QByteArray uploadId = started.Ok() ? CreatedUploadId(started.body) : QByteArray();
    // A retried create, or one without an answer (cut, cancelled, a server
    // error), may have opened an upload that no reply named. Without an
    // answer the store may open it still: the next call to the store looks.
    const bool answered = started.code == CURLE_OK && !started.cancelled && started.status < 500;
    if (!started.Ok()) {
        if (openBefore && (retried || !answered))
            S3Detail::RecordLostCreate(auth.Endpoint(), object.bucket, object.key, *openBefore);
        return Failed(auth, started, object);
    }
    // Once the store answered, what the lost attempts opened is there now;
    // the uploads that run now, ours among them, are spared.
    const auto abortLost = [&] {
        QSet<QByteArray> running = S3Detail::HeldUploadIds();
        if (!uploadId.isEmpty())
            running.insert(uploadId);
        if (S3Detail::AbortOpenedSince(easy, auth, object.bucket, object.key, *openBefore, running) !=
            S3Detail::AbortOutcome::Gone)
            S3Detail::RecordLostCreate(auth.Endpoint(), object.bucket, object.key, *openBefore);
    };
    if (uploadId.isEmpty()) {
        if (openBefore)
            abortLost();
        return std::unexpected(Where(object).toStdString() + ": 存储服务未返回分片上传编号");
    }
    S3Detail::OpenUpload entry;
    S3Detail::OpenUpload::Record(entry, auth.Endpoint(), object.bucket, object.key, uploadId);
    if (openBefore && retried)
        abortLost();
    const auto abort = [&] {
        if (S3Detail::Abort(easy, auth, object.bucket, object.key, uploadId) == S3Detail::AbortOutcome::Gone)
            entry.Forget();
    };

    // At most 10,000 parts, whatever the size.
    const qint64 partSize = std::max<qint64>(timing.partSize, (size + 9999) / 10000);
    const int parts = int((size + partSize - 1) / partSize);
    std::vector<QByteArray> etags(static_cast<size_t>(parts), QByteArray());
    auto partContext = Sync::Context::New(context);

    auto sent = S3Detail::RunParallel(
        parts, timing.partWorkers, partContext, [&](int index, CURL* partEasy) -> std::expected<void, std::string> {
            const qint64 offset = qint64(index) * partSize;
            const qint64 length = std::min(partSize, size - offset);
            if (!call.budget.Take(length, partContext))
                return std::unexpected(Where(object).toStdString() + ": 已取消");
            const S3Detail::BudgetHold hold(call.budget, length);
            S3Detail::Request part;
            part.body = call.partBuffers.Take();
            if (auto read = ReadSlice(object, offset, length, part.body); !read)
                return read;
            part.method = "PUT";
            part.bucket = object.bucket;
            part.key = object.key;
            part.query = {{"partNumber", QByteArray::number(index + 1)}, {"uploadId", uploadId}};
            part.headers = {{"Content-MD5", BodyMd5(part.body)}};
            part.metadataCall = false;
            part.context = partContext;
            part.onBytes = [&call](qint64 bytes) { call.reporter.Add(bytes); };
            // A reply cut before its ETag leaves the part unknown to the
            // completion: it is sent again like any transient failure.
            part.accept = [](const Net::Result& reply) { return !reply.headers.value("etag").isEmpty(); };
            const Net::Result result = S3Detail::Send(partEasy, auth, part);
            call.partBuffers.Give(std::move(part.body));
            if (!result.Ok())
                return Failed(auth, result, object);
            etags[size_t(index)] = result.headers.value("etag");
            if (etags[size_t(index)].isEmpty())
                return std::unexpected(Where(object).toStdString() + ": 存储服务未返回分片 " +
                                       std::to_string(index + 1) + " 的 ETag");
            return {};
        });
    if (!sent || (context && context->IsCancelled())) {
        abort();
        if (context && context->IsCancelled())
            return std::unexpected(Where(object).toStdString() + ": 已取消");
        return std::unexpected(sent.error());
    }

    QByteArray xml = "<CompleteMultipartUpload>";
    for (int i = 0; i < parts; ++i)
        xml += "<Part><PartNumber>" + QByteArray::number(i + 1) + "</PartNumber><ETag>" + etags[size_t(i)] +
               "</ETag></Part>";
    xml += "</CompleteMultipartUpload>";
    S3Detail::Request complete;
    complete.method = "POST";
    complete.bucket = object.bucket;
    complete.key = object.key;
    complete.query = {{"uploadId", uploadId}};
    complete.body = xml;
    complete.headers = {{"Content-Type", "application/xml"}};
    // Not cut by a cancel: once the completion is out the store may join the
    // parts whatever the call does, so the call waits for its answer and
    // reports that, never a cancel for an object that is stored.
    complete.context = nullptr;
    // The store joins the parts before it answers, which takes longer the
    // more parts there are: a limit made for small calls would give up on a
    // big file the store is still joining, and a repeat then finds the
    // upload gone.
    complete.timeout = timing.requestTimeout + std::chrono::seconds(parts);
    Net::Result done = S3Detail::Send(easy, auth, complete);
    // The store may answer 200 with an error document.
    if (done.Ok() && !S3Detail::XmlText(done.body, "Code").isEmpty())
        done.status = 500;
    if (!done.Ok() && done.code == CURLE_OK && done.status == 404 && StoredAsJoined(easy, auth, object, etags)) {
        entry.Forget();
        return {};
    }
    if (!done.Ok()) {
        abort();
        return Failed(auth, done, object);
    }
    entry.Forget();
    return {};
}

std::expected<void, std::string> UploadOne(CURL* easy, const Call& call, const UploadObject& object, qint64 size)
{
    if (size >= Timing::Get().multipartThreshold)
        return PutMultipart(easy, call, object, size);
    return PutWhole(easy, call, object, size);
}

} // namespace

std::expected<void, std::string> Upload(const Sync::Context::Type& context, const Auth::Type& auth,
                                        const UploadObject::Type& object, const Progress& progress)
{
    return Upload(context, auth, std::list<UploadObject::Type>{object}, progress);
}

std::expected<void, std::string> Upload(const Sync::Context::Type& context, const Auth::Type& auth,
                                        const std::list<UploadObject::Type>& objects, const Progress& progress)
{
    if (!auth)
        return std::unexpected(std::string("上传失败: 未设置存储凭证"));
    S3Detail::AbortLeftOpen(*auth);
    const Timing timing = Timing::Get();
    Net::ProgressReporter reporter(progress, timing.reportInterval);
    reporter.SetFileCount(int(objects.size()));

    // Sizes are taken from the files as they are now; a missing file fails
    // the call before anything is sent.
    std::vector<UploadObject::Type> list;
    std::vector<qint64> sizes;
    for (const auto& object : objects) {
        if (!object)
            continue;
        const QFileInfo info(QString::fromStdString(object->localPath));
        if (!info.isFile())
            return std::unexpected(Where(*object).toStdString() + ": 文件不存在 " + object->localPath);
        list.push_back(object);
        sizes.push_back(info.size());
        reporter.AddTotal(info.size());
    }

    auto callContext = Sync::Context::New(context);
    S3Detail::ByteBudget budget(timing.uploadMemory);
    PartBuffers partBuffers;
    const Call call{*auth, callContext, reporter, budget, partBuffers};
    auto outcome = S3Detail::RunParallel(int(list.size()), timing.objectWorkers, callContext,
                                         [&](int index, CURL* easy) -> std::expected<void, std::string> {
                                             auto done =
                                                 UploadOne(easy, call, *list[size_t(index)], sizes[size_t(index)]);
                                             if (done)
                                                 reporter.FileDone();
                                             return done;
                                         });
    // A cancel that came after every object was stored changes nothing.
    if (outcome)
        reporter.Finish();
    return outcome;
}

} // namespace S3
