#pragma once
// Stores a submitted scene in the object storage the service names: one
// packed archive under the assigned key, or (file mode) every file of the
// scene's folder under "upload/1/<md5>" followed by a JSON list of the files
// under the assigned key with ".zip" turned into ".json". exec() blocks the
// upload worker; cancel() may come from any thread.
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include <Utils/S3/UploadObject.h>

namespace Sync {
class Context;
}

class OssUploader : public QObject {
public:
    struct Config {
        QString ak;
        QString sk;
        QString bucket;
        QString endpoint;
        QString region;
        QString objectKey;
        QString localFile;
        bool disableSSL = false;
        bool s3ForcePathStyle = false;
        bool uploadMd5 = false;
        QString uploadDir;
    };

    // A transfer still running when the module's teardown comes is cancelled.
    explicit OssUploader(Config config);

    // True when every object is stored; else error() tells why.
    bool exec();
    std::string error() const;
    // Ends a running transfer early (it then fails); before exec() nothing.
    void cancel();
    // The endpoint exec() uses: "https://" unless disableSSL, a plain
    // "http://" turned into it (schemes compared without case).
    static QString securedEndpoint(const QString& endpoint, bool disableSSL);

    // (percent done, speed text)
    std::function<void(int, const std::string&)> onProgress;

private:
    // The file-mode objects, the package list last; nothing on failure.
    std::optional<std::list<S3::UploadObject::Type>> getUploadObjects();

    mutable std::mutex contextMutex;
    std::shared_ptr<Sync::Context> context;
    Config config;
    QString errorText;
};
