/*
 * Unpacks one archive for callers that want a bool, an error text and whole percents. The callback
 * and context are optional and are read by uncompress(), so they must be set before it.
 */
#include "Utils/Zipper.h"

#include "Zip/Archive.h"

#include <QFileInfo>

#include <glog/logging.h>

Zipper::Zipper(const QString& archive, const QString& folder, const QString& format)
    : archive_(archive)
    , folder_(folder)
    , format_(format)
{
}

void Zipper::setProgressCallback(std::function<void(int)> callback)
{
    progress_ = std::move(callback);
}

void Zipper::setContext(Sync::Context::Type context)
{
    context_ = std::move(context);
}

bool Zipper::uncompress()
{
    // Clears the text of an earlier run, so after a success the message is empty.
    error_.clear();
    const QString format = format_.toLower();
    if (format != "zip" && format != "7z") {
        error_ = "不支持的压缩格式 " + format_;
        return false;
    }
    // Starts at -1 so that a first report of 0 percent still gets through. Later reports with an
    // unchanged percent are dropped: 41, 41, 42 calls back twice.
    int lastPercent = -1;
    Zip::Detail::Reporter reporter(QFileInfo(archive_).size(), [this, &lastPercent](const Sync::Speed::Type& speed) {
        if (progress_ && speed->percent != lastPercent) {
            lastPercent = speed->percent;
            progress_(speed->percent);
        }
    });
    // Both formats are read whatever the name says: the content decides.
    auto result = Zip::Detail::Extract(context_, archive_, folder_, reporter, 0);
    if (!result) {
        error_ = result.error();
        return false;
    }
    reporter.Finish();
    return true;
}

QString Zipper::getErrorMessage() const
{
    return error_;
}
