#include "Utils/Sync/GlobalSpeedCalculator.h"

#include "Utils/Sync/Speed.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace Sync {

namespace {
const QString kZeroRate = QStringLiteral("0.00Kbps");
}

GlobalSpeedCalculator* GlobalSpeedCalculator::Instance()
{
    // Never deleted: it may be used until the very end of the process.
    static GlobalSpeedCalculator* instance = [] {
        auto* calculator = new GlobalSpeedCalculator();
        if (QCoreApplication* app = QCoreApplication::instance()) {
            if (calculator->thread() != app->thread())
                calculator->moveToThread(app->thread());
            QMetaObject::invokeMethod(calculator, [calculator] { calculator->StartOnOwnThread(); },
                                      Qt::QueuedConnection);
        }
        return calculator;
    }();
    return instance;
}

GlobalSpeedCalculator::GlobalSpeedCalculator()
    : lastReport_(std::chrono::steady_clock::now()), uploadText_(kZeroRate), downloadText_(kZeroRate)
{
}

void GlobalSpeedCalculator::StartOnOwnThread()
{
    if (timer_)
        return;
    lastReport_ = std::chrono::steady_clock::now();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &GlobalSpeedCalculator::Report);
    timer_->start(IntervalMs());
}

UTILS_TIMING_DEFINE(GlobalSpeedCalculator::Timing)

int GlobalSpeedCalculator::IntervalMs()
{
    return static_cast<int>(std::clamp<std::int64_t>(Timing::Get().reportInterval.count(), 1, 3600 * 1000));
}

void GlobalSpeedCalculator::AddUploadedSize(std::int64_t bytes)
{
    uploaded_ += bytes;
}

void GlobalSpeedCalculator::AddDownloadedSize(std::int64_t bytes)
{
    downloaded_ += bytes;
}

QString GlobalSpeedCalculator::UploadText() const
{
    std::lock_guard lock(textMutex_);
    return uploadText_;
}

QString GlobalSpeedCalculator::DownloadText() const
{
    std::lock_guard lock(textMutex_);
    return downloadText_;
}

void GlobalSpeedCalculator::Report()
{
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::max(1e-3, std::chrono::duration<double>(now - lastReport_).count());
    lastReport_ = now;
    const QString up = Speed::FormatRate(static_cast<double>(uploaded_.exchange(0)) / seconds);
    const QString down = Speed::FormatRate(static_cast<double>(downloaded_.exchange(0)) / seconds);
    {
        std::lock_guard lock(textMutex_);
        uploadText_ = up;
        downloadText_ = down;
    }
    emit SglUploadNetSpeed(up);
    emit SglDownloadNetSpeed(down);
    // A changed interval applies from here on.
    if (timer_ && timer_->interval() != IntervalMs())
        timer_->setInterval(IntervalMs());
}

} // namespace Sync
