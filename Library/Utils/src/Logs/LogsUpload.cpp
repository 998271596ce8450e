#include "Utils/Logs.h"

#include "Utils/MachineId.h"
#include "Utils/S3.h"
#include "Utils/Settings.h"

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

} // namespace

std::expected<void, std::string> Upload()
{
    const QString endpoint = Value("Endpoint");
    const QString bucket = Value("Bucket");
    const QString accessKey = Value("AccessKey");
    const QString secretKey = Value("SecretKey");
    if (endpoint.isEmpty() || bucket.isEmpty() || accessKey.isEmpty() || secretKey.isEmpty())
        return std::unexpected(std::string("上传日志失败: 未配置日志存储位置"));
    QString prefix = Value("Prefix");
    if (!prefix.isEmpty() && !prefix.endsWith('/'))
        prefix += '/';

    const QDir folder(LogDir());
    // glog's "<name>.INFO" links point at files that are listed anyway.
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    if (files.isEmpty())
        return std::unexpected(std::string("上传日志失败: 没有日志文件"));

    const auto auth = S3::Auth::New(accessKey.toStdString(), secretKey.toStdString(), endpoint.toStdString(),
                                    Value("Region").toStdString(), Value("VirtualAddressing") == "true");
    const QString batch = prefix + Utils::GetClientGuid() + "/" +
                          QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss") + "/";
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
