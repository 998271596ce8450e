#include "Common/oss_uploader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>
#include <QVariantMap>
#include <glog/logging.h>

#include <sys/stat.h>

#include <Utils/Cipher.h>
#include <Utils/FileSystem.h>
#include <Utils/S3.h>
#include <Utils/Sync/GlobalSpeedCalculator.h>

#include "Common/teardown.h"

OssUploader::OssUploader(Config config)
    : config(std::move(config))
{
}

QString OssUploader::securedEndpoint(const QString& endpoint, bool disableSSL)
{
    if (disableSSL || endpoint.startsWith("https://", Qt::CaseInsensitive))
        return endpoint;
    if (endpoint.startsWith("http://", Qt::CaseInsensitive))
        return "https://" + endpoint.mid(7);
    return "https://" + endpoint;
}

bool OssUploader::exec()
{
    LOG(INFO) << "OssUploader::exec";
    // Under the module's context: the module's teardown cancels it.
    auto running = Sync::Context::New(teardown::context());
    {
        std::lock_guard lock(contextMutex);
        context = running;
    }
    config.endpoint = securedEndpoint(config.endpoint, config.disableSSL);
    // The keys go to the store's signer only, never to a log.
    const auto auth = S3::Auth::New(config.ak.toStdString(), config.sk.toStdString(), config.endpoint.toStdString(),
                                    config.region.toStdString(), !config.s3ForcePathStyle);
    const S3::Progress speed = [this](const Sync::Speed::Type& report) {
        if (onProgress)
            onProgress(report->percent, report->speedText);
        Sync::GlobalSpeedCalculator::Instance()->AddUploadedSize(report->increment);
    };

    std::expected<void, std::string> stored;
    if (config.uploadMd5) {
        const auto objects = getUploadObjects();
        if (!objects)
            return false;
        stored = S3::Upload(running, auth, *objects, speed);
    } else {
        const auto package = S3::UploadObject::New(config.localFile.toStdString(), config.bucket.toStdString(),
                                                   config.objectKey.toStdString());
        stored = S3::Upload(running, auth, package, speed);
    }
    if (!stored) {
        errorText = QString::fromStdString(stored.error());
        return false;
    }
    return true;
}

std::string OssUploader::error() const
{
    return errorText.toStdString();
}

void OssUploader::cancel()
{
    std::shared_ptr<Sync::Context> running;
    {
        std::lock_guard lock(contextMutex);
        running = context;
    }
    if (running)
        running->Cancel();
}

std::optional<std::list<S3::UploadObject::Type>> OssUploader::getUploadObjects()
{
    std::list<S3::UploadObject::Type> objects;
    QVariantList entries;
    const std::string bucket = config.bucket.toStdString();
    const QString listKey = QString(config.objectKey).replace(".zip", ".json");
    const QString listName = QFileInfo(listKey).baseName();
    const QString listFile = FileSystem::Join({config.uploadDir, listName});
    // Each file's digest is read through the descriptor the walk opened it
    // with, and the upload reads only that same file again (its identity is
    // checked at each read), so a name swapped for a link sends nothing else
    // up. Files are not held open: a scene may have thousands.
    const auto walked = FileSystem::Walk(
        config.uploadDir, [&](const FileSystem::WalkedFile& file) -> std::expected<FileSystem::WalkStep, QString> {
            // The list an earlier attempt left is written anew below, not a file
            // of the scene.
            if (file.relative == listName)
                return FileSystem::WalkStep::Next;
            const auto opened = file.Open();
            if (!opened) {
                LOG(ERROR) << "打开文件失败 " << opened.error().toStdString();
                return std::unexpected(opened.error());
            }
            const auto md5 = Cipher::GetFileMd5((*opened)->ReopenPath());
            if (!md5) {
                LOG(ERROR) << "计算文件md5失败 " << file.path.toStdString() << " " << md5.error().toStdString();
                return std::unexpected("计算文件md5失败 " + md5.error());
            }
            struct stat identity {};
            if (::fstat((*opened)->Descriptor(), &identity) != 0)
                return std::unexpected(QStringLiteral("无法读取文件 ") + file.path);
            const std::string key = "upload/1/" + md5->toStdString();
            LOG(INFO) << bucket << " " << file.path.toStdString() << " " << key << " " << file.size << " "
                      << md5->toStdString();
            auto object = S3::UploadObject::New(QFile::encodeName(file.path).toStdString(), bucket, key, file.size,
                                                md5->toStdString());
            object->device = identity.st_dev;
            object->inode = identity.st_ino;
            objects.push_back(object);
            entries.append(QVariantMap{{"sign", *md5}, {"path", file.relative}});
            return FileSystem::WalkStep::Next;
        });
    if (!walked) {
        errorText = walked.error();
        return std::nullopt;
    }
    // The list is written into the folder itself, never through a link found
    // under its name (the link goes, what it points to stays).
    if (QFileInfo(listFile).isSymLink())
        QFile::remove(listFile);
    const auto written = FileSystem::WriteJsonFile(listFile, QVariantMap{{"fileListInfo", entries}});
    if (!written) {
        LOG(ERROR) << "写文件失败 " << listFile.toStdString() << " " << written.error().toStdString();
        errorText = written.error();
        return std::nullopt;
    }
    LOG(INFO) << bucket << " " << listFile.toStdString() << " " << listKey.toStdString();
    objects.push_back(S3::UploadObject::New(listFile.toStdString(), bucket, listKey.toStdString()));
    return objects;
}
