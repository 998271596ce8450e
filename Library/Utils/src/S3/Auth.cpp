/*
 * Builds the credential, client and transfer objects that the S3 calls take as arguments.
 * Auth::New stores a normalised endpoint and fills in a region when none is given, and a client is
 * made from the Auth it will speak for. The two transfer factories copy their arguments and check
 * nothing.
 */
#include "Utils/S3/Auth.h"
#include "Utils/S3/Client.h"
#include "Utils/S3/DownloadObject.h"
#include "Utils/S3/UploadObject.h"

#include <QString>
#include <QUrl>

namespace S3 {
namespace {

// "host", "host:port", "scheme://host[:port][/...]" -> "scheme://host[:port]".
std::string NormaliseEndpoint(const std::string& endpoint)
{
    QString text = QString::fromStdString(endpoint).trimmed();
    if (!text.contains("://"))
        text = "https://" + text;
    const QUrl url(text);
    QString out = url.scheme().toLower() + "://" + url.host();
    // port() is -1 when the text names none; the scheme's own port then applies.
    if (url.port() > 0)
        out += ":" + QString::number(url.port());
    return out.toStdString();
}

} // namespace

Auth::Type Auth::New(const std::string& ak, const std::string& sk, const std::string& endpoint,
                     const std::string& region, bool useVirtualAddressing)
{
    Type auth(new Auth);
    auth->ak_ = ak;
    auth->sk_ = sk;
    auth->endpoint_ = NormaliseEndpoint(endpoint);
    auth->region_ = region.empty() ? "us-east-1" : region;
    auth->virtual_ = useVirtualAddressing;
    return auth;
}

std::shared_ptr<Client> Auth::GetS3Client()
{
    // shared_from_this needs an Auth that a shared pointer already owns, such as one from New.
    return std::make_shared<Client>(shared_from_this());
}

UploadObject::Type UploadObject::New(const std::string& localPath, const std::string& bucket, const std::string& key,
                                     std::int64_t size, const std::string& md5)
{
    auto object = std::make_shared<UploadObject>();
    object->localPath = localPath;
    object->bucket = bucket;
    object->key = key;
    object->size = size;
    object->md5 = md5;
    return object;
}

DownloadObject::Type DownloadObject::New(const std::string& bucket, const std::string& key,
                                         const std::string& localPath, std::int64_t size)
{
    auto object = std::make_shared<DownloadObject>();
    object->bucket = bucket;
    object->key = key;
    object->localPath = localPath;
    object->size = size;
    return object;
}

} // namespace S3
