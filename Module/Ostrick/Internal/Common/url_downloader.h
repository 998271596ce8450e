#pragma once
// Downloads one URL into one file through Utils' Http::Download, blocking the
// calling worker, with progress reports, a cancel from any thread and the
// bytes counted into the process-wide download rate.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <QObject>
#include <QString>

namespace Sync {
class Context;
}

class UrlDownloader : public QObject {
public:
    // (percent done, rate text, the transfer report's speed text)
    using Progress = std::function<void(int, const std::string&, const std::string&)>;

    // A download still running when the module's teardown comes is cancelled.
    UrlDownloader(std::string url, std::string savePath);

    // True when the whole body is in savePath; else error() tells why.
    bool exec();
    std::string error() const;
    // Ends a running download early (it then fails); before exec() nothing.
    void cancel();

    // "-" for 0, else the figure in K, M, G or T with two decimals.
    static std::string rateText(int64_t bytes);

    Progress onProgress;

private:
    std::string url;
    std::string savePath;
    mutable std::mutex contextMutex;
    std::shared_ptr<Sync::Context> context;
    QString errorText;
};
