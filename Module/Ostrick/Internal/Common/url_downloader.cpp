/*
 * Runs one blocking HTTP download and turns its outcome into a bool plus an error text. exec()
 * publishes a context of its own under the mutex, so that cancel() on another thread can reach the
 * transfer, while the speed reports feed both the caller's callback and the process-wide counter.
 */
#include "Common/url_downloader.h"

#include <glog/logging.h>

#include <Utils/Http.h>
#include <Utils/Sync/GlobalSpeedCalculator.h>

#include "Common/teardown.h"

UrlDownloader::UrlDownloader(std::string url, std::string savePath)
    : url(std::move(url))
    , savePath(std::move(savePath))
{
}

std::string UrlDownloader::rateText(int64_t bytes)
{
    if (bytes == 0)
        return "-";
    double figure = static_cast<double>(bytes) / 1024;
    const char* unit = "K";
    // This step is taken at 1000 itself, the later ones only above it: 1024000 bytes are 1000 K
    // and give "1.00M", while 1024000000 bytes stay "1000.00M".
    if (figure >= 1000) {
        figure /= 1000;
        unit = "M";
    }
    if (figure > 1000) {
        figure /= 1000;
        unit = "G";
    }
    if (figure > 1000) {
        figure /= 1000;
        unit = "T";
    }
    return QString::number(figure, 'f', 2).toStdString() + unit;
}

bool UrlDownloader::exec()
{
    LOG(INFO) << "UrlDownloader::exec"
              << " " << url << " => " << savePath;
    // Under the module's context: the module's teardown cancels it.
    auto running = Sync::Context::New(teardown::context());
    {
        std::lock_guard lock(contextMutex);
        context = running;
    }
    const auto report = [this](const Sync::Speed::Type& speed) {
        if (onProgress)
            onProgress(speed->percent, rateText(speed->transferredSize), speed->speedText);
        // The increment, not the running total, because successive reports add up in the counter.
        Sync::GlobalSpeedCalculator::Instance()->AddDownloadedSize(speed->increment);
    };
    const auto done =
        Http::Download(running, QString::fromStdString(url), QString::fromStdString(savePath), report, -1);
    if (done) {
        LOG(INFO) << "UrlDownloader::exec"
                  << " Succeed " << url << " => " << savePath;
        return true;
    }
    LOG(ERROR) << "UrlDownloader::exec"
               << " Failure " << url << " => " << savePath << " " << done.error().toStdString();
    errorText = done.error();
    return false;
}

std::string UrlDownloader::error() const
{
    return errorText.toStdString();
}

void UrlDownloader::cancel()
{
    std::shared_ptr<Sync::Context> running;
    {
        // The copied pointer keeps the context alive, so Cancel() can run outside the lock.
        std::lock_guard lock(contextMutex);
        running = context;
    }
    if (running)
        running->Cancel();
}
