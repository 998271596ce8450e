/*
 * Offers blocking reads, posts and file downloads on top of Net::Perform. ReadUrl and Post fill in
 * a Transfer and pass it to Fetch, which checks the URL, applies the limits and returns the body
 * from memory. Download takes its entries in order with one handle and one progress reporter,
 * while DownloadOne streams each into a file that replaces the target only on success. Failures
 * come back as texts in std::expected, where a URL appears without its query and user info.
 */
#include "Utils/Http.h"

#include "Http/CurlTransfer.h"
#include "Http/ProgressReporter.h"
#include "Utils/Limits.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace Http {
namespace {

// Only http and https, with a host. The text never carries the query, which
// may hold tokens.
std::expected<QByteArray, QString> CheckedUrl(const QString& text)
{
    // Strict mode rejects malformed text that the default mode would try to repair.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty())
        return std::unexpected(QString("无效的网址: %1").arg(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));
    if (scheme != "http" && scheme != "https")
        return std::unexpected(QString("不支持的协议: %1").arg(scheme));
    return url.toEncoded();
}

QString Where(const QByteArray& url)
{
    return QUrl::fromEncoded(url).toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

// The transfer is taken by value, so the caller's half-filled copy can be completed here.
std::expected<QByteArray, QString> Fetch(Net::Transfer transfer, const QString& url, int timeoutSeconds)
{
    auto checked = CheckedUrl(url);
    if (!checked)
        return std::unexpected(checked.error());
    const Timing now = Timing::Get();
    transfer.url = *checked;
    // A negative timeout becomes 0, which means no limit for the whole call.
    transfer.timeoutSeconds = std::max(0, timeoutSeconds);
    transfer.connectTimeoutSeconds = long(now.connectTimeout.count());
    transfer.followRedirects = true;
    transfer.maxMemoryBody = Limits::HttpBodyBytes();
    auto easy = Net::NewEasy();
    const Net::Result result = Net::Perform(easy.get(), transfer);
    if (!result.Ok())
        return std::unexpected(QString("%1 (%2)").arg(Net::DescribeFailure(result), Where(transfer.url)));
    return result.body;
}

std::expected<void, QString> DownloadOne(CURL* easy, const Sync::Context::Type& context, const QString& url,
                                         const QString& path, qint64 size, Net::ProgressReporter& reporter)
{
    auto checked = CheckedUrl(url);
    if (!checked)
        return std::unexpected(checked.error());
    if (path.isEmpty())
        return std::unexpected(QString("下载路径为空"));
    const QFileInfo info(path);
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(info.absolutePath()))
        return std::unexpected(QString("创建文件夹失败: %1").arg(info.absolutePath()));
    // The file takes its place only once complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(QString("打开文件失败 %1: %2").arg(path, file.errorString()));

    const Timing now = Timing::Get();
    Net::Transfer transfer;
    transfer.url = *checked;
    transfer.sink = &file;
    transfer.connectTimeoutSeconds = long(now.connectTimeout.count());
    // The time for the whole call stays unlimited, since a big file may rightly take long; only a
    // stall ends it.
    transfer.stallSeconds = long(now.stallTimeout.count());
    transfer.followRedirects = true;
    transfer.context = context;
    transfer.onBytes = [&reporter](qint64 bytes) { reporter.Add(bytes); };
    // A negative size means unknown, so the total grows once the reply announces its length. A
    // known size was already added by Download, and adding the length as well would count the file
    // twice.
    if (size < 0)
        transfer.onLength = [&reporter](qint64 length) { reporter.AddTotal(length); };
    const Net::Result result = Net::Perform(easy, transfer);
    if (!result.Ok()) {
        // Drops the temporary file, so whatever was at the path before stays as it was.
        file.cancelWriting();
        return std::unexpected(QString("下载失败 %1: %2").arg(Where(transfer.url), Net::DescribeFailure(result)));
    }
    // Written data is flushed and renamed here, so a write error may show up only at this point.
    if (!file.commit())
        return std::unexpected(QString("保存文件失败 %1: %2").arg(path, file.errorString()));
    return {};
}

} // namespace

UTILS_TIMING_DEFINE(Timing)

bool RedirectAllowed(const QUrl& from, const QUrl& to)
{
    // Refuses only the step from https to http; http to https and a change within one scheme pass.
    // The check before each request in CurlTransfer.cpp relies on this rule.
    return !(from.scheme().compare("https", Qt::CaseInsensitive) == 0 &&
             to.scheme().compare("http", Qt::CaseInsensitive) == 0);
}

std::expected<QByteArray, QString> ReadUrl(const QString& url, const Headers& headers, int timeoutSeconds)
{
    // With a null context the read cannot be cancelled and ends only by itself or by a timeout.
    return ReadUrl(nullptr, url, headers, timeoutSeconds);
}

std::expected<QByteArray, QString> ReadUrl(const Sync::Context::Type& context, const QString& url,
                                           const Headers& headers, int timeoutSeconds)
{
    Net::Transfer transfer;
    transfer.context = context;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        transfer.headers.append(it.key().toUtf8() + ": " + it.value().toUtf8());
    return Fetch(transfer, url, timeoutSeconds);
}

std::expected<QByteArray, QString> Post(const QString& url, const QByteArray& body, int timeoutSeconds)
{
    return Post(nullptr, url, body, timeoutSeconds);
}

std::expected<QByteArray, QString> Post(const Sync::Context::Type& context, const QString& url, const QByteArray& body,
                                        int timeoutSeconds)
{
    Net::Transfer transfer;
    transfer.context = context;
    transfer.method = "POST";
    transfer.body = body;
    transfer.headers.append("Content-Type: application/json");
    return Fetch(transfer, url, timeoutSeconds);
}

std::expected<void, QString> Download(const Sync::Context::Type& context, const QString& url, const QString& path,
                                      const Progress& progress, qint64 size)
{
    return Download(context, std::list<DownloadEntry>{{size, url, path}}, progress);
}

std::expected<void, QString> Download(const Sync::Context::Type& context, const std::list<DownloadEntry>& entries,
                                      const Progress& progress)
{
    Net::ProgressReporter reporter(progress, Timing::Get().reportInterval);
    reporter.SetFileCount(int(entries.size()));
    // Known sizes are added before the first transfer, so the percentage covers the whole batch
    // from the start. A negative size adds nothing: entries of 100, -1 and 50 bytes begin with a
    // total of 150.
    for (const auto& [size, url, path] : entries)
        reporter.AddTotal(size);
    // Sharing one handle lets curl reuse a connection between files on the same host. If it is
    // null, the first DownloadOne returns the reason.
    auto easy = Net::NewEasy();
    std::expected<void, QString> outcome;
    for (const auto& [size, url, path] : entries) {
        // Checked between files so that a cancel leaves no folder behind for the next entry.
        if (context && context->IsCancelled()) {
            outcome = std::unexpected(QString("下载已取消"));
            break;
        }
        outcome = DownloadOne(easy.get(), context, url, path, size, reporter);
        // The first failure ends the batch; files saved before it stay in place.
        if (!outcome)
            break;
        reporter.FileDone();
    }
    // An empty list also ends here as a success. After a failure no final report is made.
    if (outcome)
        reporter.Finish();
    return outcome;
}

} // namespace Http
