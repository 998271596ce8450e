/*
 * Reads from and deletes in a bucket: it lists objects, fetches one object's header, sums sizes
 * under a prefix and deletes single keys. ListObjects asks for page after page, has CutShort and
 * ParsePage reject a reply that is not whole, and works out from each page where the next one
 * starts. A failure on a later page fails the whole listing, so callers such as PrefixSize do not
 * work from a partial one. The overloads without a context pass a null one, which means the call
 * cannot be cancelled.
 */
#include "Utils/S3.h"

#include "S3/S3Request.h"

#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>

namespace S3 {
namespace {

QString Where(const std::string& bucket, const std::string& key)
{
    return QString::fromStdString(bucket + "/" + key);
}

std::string Missing(const char* what)
{
    return std::string(what) + ": 未设置存储凭证";
}

// One parsed reply. The two continuation fields stay empty when the store does not send them, and
// ListObjects prefers the token.
struct Page {
    std::list<ObjectInfo> objects;
    bool truncated = false;
    QByteArray nextToken;  // ListObjectsV2
    QByteArray nextMarker; // the older form
};

// A page counts only when it is a whole listing: a cut reply would otherwise
// read as the last page and silently drop everything after it.
std::expected<Page, QString> ParsePage(const QByteArray& xml)
{
    Page page;
    QXmlStreamReader reader(xml);
    ObjectInfo current;
    // Names of the elements now open, outermost first. The parent decides what a name means:
    // Prefix directly under the root is not an entry, while Prefix inside CommonPrefixes is one.
    QStringList path;
    bool rootSeen = false;
    bool rootClosed = false;
    bool truncatedSeen = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            path.append(reader.name().toString());
            const QString name = path.last();
            const QString parent = path.size() > 1 ? path[path.size() - 2] : QString();
            if (path.size() == 1) {
                // Well-formed XML of another kind, such as an error document, must not pass for an
                // empty listing.
                if (name != "ListBucketResult")
                    return std::unexpected(QString("回复不是对象列表 (%1)").arg(name));
                rootSeen = true;
            } else if (name == "Contents" || name == "CommonPrefixes") {
                // Starts from a blank entry, so a field this one lacks does not keep the value of
                // the entry before.
                current = ObjectInfo();
                current.isPrefix = name == "CommonPrefixes";
            } else if (parent == "Contents" || parent == "CommonPrefixes") {
                // readElementText() also consumes the closing tag, so the EndElement branch will
                // not see it and the name has to come off the path here. Left on, it would shift
                // the depth of all that follows.
                const QString text = reader.readElementText();
                path.removeLast();
                if (name == "Key" || name == "Prefix")
                    current.key = text.toStdString();
                else if (name == "Size")
                    current.size = text.toLongLong();
                else if (name == "ETag")
                    current.etag = QString(text).remove('"').toStdString();
                else if (name == "LastModified")
                    current.lastModified = text.toStdString();
            } else if (parent == "ListBucketResult" &&
                       (name == "IsTruncated" || name == "NextContinuationToken" || name == "NextMarker")) {
                const QString text = reader.readElementText();
                path.removeLast();
                if (name == "IsTruncated") {
                    // Any other value is refused, since reading it as false would end the listing
                    // early.
                    if (text != "true" && text != "false")
                        return std::unexpected(QString("IsTruncated 的值无效: %1").arg(text.left(20)));
                    truncatedSeen = true;
                    page.truncated = text == "true";
                } else if (name == "NextContinuationToken") {
                    page.nextToken = text.toUtf8();
                } else {
                    page.nextMarker = text.toUtf8();
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The depth after the pop tells what was closed: 0 is the root, 1 a direct child of
            // it. An entry is stored only now, when its fields have been read.
            const QString name = path.isEmpty() ? QString() : path.takeLast();
            if (path.isEmpty())
                rootClosed = true;
            else if (path.size() == 1 && (name == "Contents" || name == "CommonPrefixes"))
                page.objects.push_back(current);
        }
    }
    // The loop also ends on a parse error, and text that stops in the middle of an element counts
    // as one.
    if (reader.hasError())
        return std::unexpected(QString("列表内容不完整或格式错误: %1").arg(reader.errorString()));
    if (!rootSeen || !rootClosed)
        return std::unexpected(QString("列表内容不完整"));
    // Without the flag the page would look like the last one, because truncated starts as false.
    if (!truncatedSeen)
        return std::unexpected(QString("列表缺少 IsTruncated, 无法确认是否还有下一页"));
    return page;
}

// A reply of known length that came shorter is cut, whatever curl made of it.
bool CutShort(const Net::Result& result)
{
    // curl may have decoded such a body, so its size need not match the length sent.
    if (!result.headers.value("content-encoding").isEmpty())
        return false;
    bool declared = false;
    const qint64 length = result.headers.value("content-length").toLongLong(&declared);
    // A declared length of 1000 with 600 bytes received is cut. A missing or unreadable length
    // proves nothing and passes.
    return declared && length != result.body.size();
}

} // namespace

std::expected<std::list<ObjectInfo>, std::string> ListObjects(const Auth::Type& auth, const std::string& bucket,
                                                              const std::string& prefix, const std::string& delimiter)
{
    return ListObjects(nullptr, auth, bucket, prefix, delimiter);
}

std::expected<std::list<ObjectInfo>, std::string> ListObjects(const Sync::Context::Type& context,
                                                              const Auth::Type& auth, const std::string& bucket,
                                                              const std::string& prefix, const std::string& delimiter)
{
    if (!auth)
        return std::unexpected(Missing("列举对象失败"));
    const QString what = "列举对象失败 " + Where(bucket, prefix);
    const auto fail = [&](const QString& reason) { return std::unexpected((what + ": " + reason).toStdString()); };
    // One handle serves all pages, which lets curl keep the connection open between them.
    auto easy = Net::NewEasy();
    std::list<ObjectInfo> all;
    QByteArray token;
    QByteArray marker;
    // Every token or marker the store handed out: one coming back again
    // would go round for ever.
    QSet<QByteArray> seen;
    for (int number = 1;; ++number) {
        // Checked before each page; the request carries the context too, for a cancel while it is
        // under way.
        if (context && context->IsCancelled())
            return fail("已取消");
        S3Detail::Request request;
        request.bucket = bucket;
        request.context = context;
        request.query = {{"list-type", "2"}, {"prefix", QByteArray::fromStdString(prefix)}};
        if (!delimiter.empty())
            request.query.append({"delimiter", QByteArray::fromStdString(delimiter)});
        // At most one of the two is set, and on the first page neither is.
        if (!token.isEmpty())
            request.query.append({"continuation-token", token});
        else if (!marker.isEmpty())
            request.query.append({"marker", marker});
        const Net::Result result = S3Detail::Send(easy.get(), *auth, request);
        if (!result.Ok())
            return std::unexpected(S3Detail::Describe(*auth, result, what));
        if (CutShort(result))
            return fail(QString("第 %1 页回复内容不完整").arg(number));
        auto page = ParsePage(result.body);
        if (!page)
            return fail(QString("第 %1 页%2").arg(number).arg(page.error()));
        // Has to be taken before the splice below, which empties the page's list. Keys and common
        // prefixes both count: "a/1", "a/3" and the prefix "a/2/" give "a/3". The comparison is by
        // bytes, so the order of entries in the reply does not matter.
        std::string lastKey;
        for (const ObjectInfo& object : page->objects)
            lastKey = std::max(lastKey, object.key);
        all.splice(all.end(), page->objects);
        if (!page->truncated)
            return all;
        // The older form goes on after NextMarker, or after the last key
        // when the store names none.
        QByteArray next = page->nextToken;
        const bool byToken = !next.isEmpty();
        if (!byToken)
            next = !page->nextMarker.isEmpty() ? page->nextMarker : QByteArray::fromStdString(lastKey);
        // A truncated page with no token, no marker and no keys gives nowhere to go on from.
        // Asking again without one would fetch the first page again.
        if (next.isEmpty())
            return fail(QString("第 %1 页后还有内容, 但存储没有给出续页标记").arg(number));
        // The prefix keeps the two kinds apart, so a marker with the same bytes as an earlier
        // token is not taken for a repeat.
        const QByteArray seenAs = (byToken ? "t:" : "m:") + next;
        if (seen.contains(seenAs))
            return fail(QString("第 %1 页的续页标记与之前重复, 列表无法结束").arg(number));
        seen.insert(seenAs);
        // Clearing the other one lets a store change form between pages without an old value being
        // sent.
        token = byToken ? next : QByteArray();
        marker = byToken ? QByteArray() : next;
    }
}

std::expected<ObjectInfo, std::string> ObjectHeader(const Client::Type& client, const std::string& bucket,
                                                    const std::string& key)
{
    if (!client || !client->GetAuth())
        return std::unexpected(Missing("获取对象信息失败"));
    const Auth& auth = *client->GetAuth();
    auto easy = Net::NewEasy();
    S3Detail::Request request;
    request.method = "HEAD";
    request.bucket = bucket;
    request.key = key;
    const Net::Result result = S3Detail::Send(easy.get(), auth, request);
    if (!result.Ok())
        return std::unexpected(S3Detail::Describe(auth, result, "获取对象信息失败 " + Where(bucket, key)));
    ObjectInfo info;
    info.key = key;
    // A HEAD reply has no body, so the size comes from the header alone; toLongLong() gives 0 when
    // that is missing or not a number.
    info.size = result.headers.value("content-length").toLongLong();
    info.etag = QString::fromUtf8(result.headers.value("etag")).remove('"').toStdString();
    info.lastModified = result.headers.value("last-modified").toStdString();
    return info;
}

std::expected<std::int64_t, std::string> PrefixSize(const Auth::Type& auth, const std::string& bucket,
                                                    const std::string& prefix)
{
    return PrefixSize(nullptr, auth, bucket, prefix);
}

std::expected<std::int64_t, std::string> PrefixSize(const Sync::Context::Type& context, const Auth::Type& auth,
                                                    const std::string& bucket, const std::string& prefix)
{
    // Sizes of 10, 0 and 25 give 35, and a prefix with nothing under it gives 0, not an error.
    auto objects = ListObjects(context, auth, bucket, prefix);
    if (!objects)
        return std::unexpected(objects.error());
    std::int64_t total = 0;
    for (const ObjectInfo& object : *objects)
        total += object.size;
    return total;
}

std::expected<void, std::string> DeleteObject(const Auth::Type& auth, const std::string& bucket, const std::string& key)
{
    return DeleteObject(nullptr, auth, bucket, key);
}

std::expected<void, std::string> DeleteObject(const Sync::Context::Type& context, const Auth::Type& auth,
                                              const std::string& bucket, const std::string& key)
{
    if (!auth)
        return std::unexpected(Missing("删除对象失败"));
    auto easy = Net::NewEasy();
    S3Detail::Request request;
    request.context = context;
    request.method = "DELETE";
    request.bucket = bucket;
    request.key = key;
    const Net::Result result = S3Detail::Send(easy.get(), *auth, request);
    // S3 answers a delete of a key that does not exist with success, so success here does not
    // prove the object was there.
    if (!result.Ok())
        return std::unexpected(S3Detail::Describe(*auth, result, "删除对象失败 " + Where(bucket, key)));
    return {};
}

} // namespace S3
