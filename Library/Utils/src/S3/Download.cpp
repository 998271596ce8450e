/*
 * Fetches objects from the store into local files, several at a time. The list form of Download
 * drops null entries, adds up the expected bytes and hands the rest to RunParallel, whose workers
 * each run DownloadOne with a curl handle they are given. DownloadOne streams the reply into a
 * QSaveFile, so a failed transfer leaves a file already at that path as it was. The workers share
 * one progress reporter and one context made for the call.
 */
#include "Utils/S3.h"

#include "Http/ProgressReporter.h"
#include "S3/OpenUploads.h"
#include "S3/Parallel.h"
#include "S3/S3Request.h"
#include "Utils/FlushBehind.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace S3 {
namespace {

QString Where(const DownloadObject& object)
{
    return QString::fromStdString("下载 " + object.bucket + "/" + object.key + " 失败");
}

std::expected<void, std::string> DownloadOne(CURL* easy, const Auth& auth, const DownloadObject& object,
                                             const Sync::Context::Type& context, Net::ProgressReporter& reporter)
{
    const QString path = QString::fromStdString(object.localPath);
    if (path.isEmpty())
        return std::unexpected(Where(object).toStdString() + ": 本地路径为空");
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return std::unexpected(Where(object).toStdString() + ": 创建文件夹失败 " + folder.toStdString());
    // The file takes its place only once complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(Where(object).toStdString() + ": 打开文件失败 " + file.errorString().toStdString());

    // Needs the descriptor, so it comes after open(); being declared after the file, it is also
    // destroyed before it.
    FileSystem::FlushBehind behind(file.handle(), Timing::Get().flushStep);

    S3Detail::Request request;
    request.bucket = object.bucket;
    request.key = object.key;
    request.sink = &file;
    request.metadataCall = false;
    request.objectBody = true;
    request.objectSize = object.size;
    request.context = context;
    // Runs as the body arrives: the reporter gets the size of the new piece, the flusher the
    // position reached in the file.
    request.onBytes = [&reporter, &behind, &file](qint64 bytes) {
        reporter.Add(bytes);
        behind.Written(file.pos());
    };
    // A negative size means the caller does not know it, so the total grows by the length once the
    // reply tells it.
    if (object.size < 0)
        request.onLength = [&reporter](qint64 length) { reporter.AddTotal(length); };
    const Net::Result result = S3Detail::Send(easy, auth, request);
    // Stopped before the result is looked at, so both a failed and a finished transfer are done
    // with the descriptor before the file is cancelled or committed. A transfer error is reported
    // ahead of a flush error.
    const auto flushed = behind.Stop();
    if (!result.Ok()) {
        file.cancelWriting();
        return std::unexpected(S3Detail::Describe(auth, result, Where(object)));
    }
    if (!flushed) {
        file.cancelWriting();
        return std::unexpected(Where(object).toStdString() + ": 保存文件失败 " + flushed.error().toStdString());
    }
    // On the disk before it takes the name. QSaveFile syncs as it commits
    // but ignores a failed sync, and a write the disk failed is told here.
    if (!file.flush() || ::fdatasync(file.handle()) != 0) {
        // A failed flush() sets the file's own error. A failed fdatasync() goes past Qt and leaves
        // only errno, which has to be read before cancelWriting() makes further system calls.
        const std::string reason =
            file.error() != QFileDevice::NoError ? file.errorString().toStdString() : std::string(std::strerror(errno));
        file.cancelWriting();
        return std::unexpected(Where(object).toStdString() + ": 保存文件失败 " + reason);
    }
    if (!file.commit())
        return std::unexpected(Where(object).toStdString() + ": 保存文件失败 " + file.errorString().toStdString());
    return {};
}

} // namespace

std::expected<void, std::string> Download(const Sync::Context::Type& context, const Auth::Type& auth,
                                          const DownloadObject::Type& object, const Progress& progress)
{
    return Download(context, auth, std::list<DownloadObject::Type>{object}, progress);
}

std::expected<void, std::string> Download(const Sync::Context::Type& context, const Auth::Type& auth,
                                          const std::list<DownloadObject::Type>& objects, const Progress& progress)
{
    if (!auth)
        return std::unexpected(std::string("下载失败: 未设置存储凭证"));
    S3Detail::AbortLeftOpen(*auth);
    const Timing timing = Timing::Get();
    Net::ProgressReporter reporter(progress, timing.reportInterval);
    reporter.SetFileCount(int(objects.size()));
    // Workers pick their object by index and dereference it unchecked, so nulls are left out here:
    // of three entries with the second null, indices 0 and 1 remain.
    std::vector<DownloadObject::Type> list;
    for (const auto& object : objects) {
        if (!object)
            continue;
        list.push_back(object);
        reporter.AddTotal(object->size);
    }

    auto callContext = Sync::Context::New(context);
    auto outcome = S3Detail::RunParallel(int(list.size()), timing.objectWorkers, callContext,
                                         [&](int index, CURL* easy) -> std::expected<void, std::string> {
                                             auto done =
                                                 DownloadOne(easy, *auth, *list[size_t(index)], callContext, reporter);
                                             if (done)
                                                 reporter.FileDone();
                                             return done;
                                         });
    // A cancel seen only after the workers are done still turns success into an error, though
    // files already committed stay in place. An earlier error is kept, as it says more.
    if (outcome && context && context->IsCancelled())
        outcome = std::unexpected(std::string("下载已取消"));
    if (outcome)
        reporter.Finish();
    return outcome;
}

} // namespace S3
