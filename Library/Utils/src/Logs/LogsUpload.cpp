#include "Utils/Logs.h"

#include "Logs/Folder.h"

#include "Utils/MachineId.h"
#include "Utils/S3.h"
#include "Utils/Settings.h"

#include "Platform/DataProtection.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace Logs {
namespace {

// Where the log files go: an object-store prefix configured in Settings.
constexpr auto kGroup = "LogUpload";

QString Value(const char* key)
{
    return Settings::Instance()->Get(kGroup, key).trimmed();
}

// The secret key is kept sealed with the user's data-protection key (Base64
// of the sealed form, as dock-seal prints it); a key in clear text is refused.
std::expected<std::string, std::string> SecretKey()
{
    const QByteArray stored = Value("SecretKey").toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(stored, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::unexpected(std::string("上传日志失败: 日志存储密钥未加密保存"));
    const auto opened = Platform::DataProtection::Unprotect(decoded.decoded);
    if (!opened)
        return std::unexpected("上传日志失败: 日志存储密钥未加密保存或无法解密: " + opened.error().toStdString());
    return opened->toStdString();
}

} // namespace

std::expected<void, std::string> Upload()
{
    const QString endpoint = Value("Endpoint");
    const QString bucket = Value("Bucket");
    const QString accessKey = Value("AccessKey");
    if (endpoint.isEmpty() || bucket.isEmpty() || accessKey.isEmpty() || Value("SecretKey").isEmpty())
        return std::unexpected(std::string("上传日志失败: 未配置日志存储位置"));
    const auto secretKey = SecretKey();
    if (!secretKey)
        return std::unexpected(secretKey.error());
    QString prefix = Value("Prefix");
    if (!prefix.isEmpty() && !prefix.endsWith('/'))
        prefix += '/';

    // glog's "<name>.INFO" links point at files that are listed anyway. The
    // folder's trimmer spares the files while they are sent.
    const HeldFiles held;
    const QFileInfoList& files = held.Files();
    if (files.isEmpty())
        return std::unexpected(std::string("上传日志失败: 没有日志文件"));

    const auto auth = S3::Auth::New(accessKey.toStdString(), *secretKey, endpoint.toStdString(),
                                    Value("Region").toStdString(), Value("VirtualAddressing") == "true");
    const QString batch =
        prefix + Utils::GetClientGuid() + "/" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss") + "/";
    std::list<S3::UploadObject::Type> objects;
    for (const QFileInfo& file : files)
        objects.push_back(S3::UploadObject::New(file.absoluteFilePath().toStdString(), bucket.toStdString(),
                                                (batch + file.fileName()).toStdString()));
    auto uploaded = S3::Upload(Sync::Context::New(), auth, objects, nullptr);
    if (!uploaded)
        return std::unexpected("上传日志失败: " + uploaded.error());
    return {};
}

} // namespace Logs
