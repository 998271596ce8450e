#include "Utils/S3.h"

#include "S3/S3Request.h"

#include <QXmlStreamReader>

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

struct Page {
    std::list<ObjectInfo> objects;
    bool truncated = false;
    QByteArray nextToken;
};

Page ParsePage(const QByteArray& xml)
{
    Page page;
    QXmlStreamReader reader(xml);
    ObjectInfo current;
    QStringList path;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            path.append(reader.name().toString());
            const QString name = path.last();
            const QString parent = path.size() > 1 ? path[path.size() - 2] : QString();
            if (name == "Contents" || name == "CommonPrefixes") {
                current = ObjectInfo();
                current.isPrefix = name == "CommonPrefixes";
            } else if (parent == "Contents" || parent == "CommonPrefixes") {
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
            } else if (parent == "ListBucketResult" && (name == "IsTruncated" || name == "NextContinuationToken")) {
                const QString text = reader.readElementText();
                path.removeLast();
                if (name == "IsTruncated")
                    page.truncated = text == "true";
                else
                    page.nextToken = text.toUtf8();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QString name = path.isEmpty() ? QString() : path.takeLast();
            if (name == "Contents" || name == "CommonPrefixes")
                page.objects.push_back(current);
        }
    }
    return page;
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
    auto easy = Net::NewEasy();
    std::list<ObjectInfo> all;
    QByteArray token;
    for (;;) {
        S3Detail::Request request;
        request.bucket = bucket;
        request.context = context;
        request.query = {{"list-type", "2"}, {"prefix", QByteArray::fromStdString(prefix)}};
        if (!delimiter.empty())
            request.query.append({"delimiter", QByteArray::fromStdString(delimiter)});
        if (!token.isEmpty())
            request.query.append({"continuation-token", token});
        const Net::Result result = S3Detail::Send(easy.get(), *auth, request);
        if (!result.Ok())
            return std::unexpected(S3Detail::Describe(*auth, result, "列举对象失败 " + Where(bucket, prefix)));
        Page page = ParsePage(result.body);
        all.splice(all.end(), page.objects);
        if (!page.truncated || page.nextToken.isEmpty())
            return all;
        token = page.nextToken;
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
    auto objects = ListObjects(context, auth, bucket, prefix);
    if (!objects)
        return std::unexpected(objects.error());
    std::int64_t total = 0;
    for (const ObjectInfo& object : *objects)
        total += object.size;
    return total;
}

std::expected<void, std::string> DeleteObject(const Auth::Type& auth, const std::string& bucket,
                                              const std::string& key)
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
    if (!result.Ok())
        return std::unexpected(S3Detail::Describe(*auth, result, "删除对象失败 " + Where(bucket, key)));
    return {};
}

} // namespace S3
