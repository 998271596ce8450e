/*
 * Counts bytes sent and received across the process and turns them into two rate texts at a
 * regular interval. Callers add to the counters, and Report, driven by a timer on the
 * application's thread, empties them, stores the texts under textMutex_ and emits them as signals.
 * ReportWhileShown ties the timer to a view's visibility, so no reports are made while it is
 * hidden.
 */
#include "Utils/Sync/GlobalSpeedCalculator.h"

#include "Utils/Sync/Speed.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace Sync {

namespace {
const QString kZeroRate = QStringLiteral("0.00Kbps");
}

GlobalSpeedCalculator* GlobalSpeedCalculator::Instance()
{
    // Never deleted: it may be used until the very end of the process.
    static GlobalSpeedCalculator* instance = [] {
        auto* calculator = new GlobalSpeedCalculator();
        // This block runs once, on the first call, so the application object must exist by then
        // for the timer to be set up.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            if (calculator->thread() != app->thread())
                calculator->moveToThread(app->thread());
            // Queued, so that the timer is created by the event loop of the thread the object now
            // lives in; a QTimer has to be started from its own thread.
            QMetaObject::invokeMethod(
                calculator, [calculator] { calculator->StartOnOwnThread(); }, Qt::QueuedConnection);
        }
        return calculator;
    }();
    return instance;
}

GlobalSpeedCalculator::GlobalSpeedCalculator()
    : lastReport_(std::chrono::steady_clock::now())
    , uploadText_(kZeroRate)
    , downloadText_(kZeroRate)
{
}

void GlobalSpeedCalculator::StartOnOwnThread()
{
    if (timer_)
        return;
    lastReport_ = std::chrono::steady_clock::now();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &GlobalSpeedCalculator::Report);
    timer_->setInterval(IntervalMs());
    if (reporting_)
        timer_->start();
}

namespace {

// Turns the reports on and off with the view's Show and Hide events.
class ShownGate : public QObject {
public:
    ShownGate(QWidget* view, std::function<void(bool)> set)
        : QObject(view)
        , set(std::move(set))
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            set(true);
        else if (event->type() == QEvent::Hide)
            set(false);
        // The event is only observed; returning false lets the view handle it as usual.
        return false;
    }

private:
    std::function<void(bool)> set;
};

} // namespace

void GlobalSpeedCalculator::ReportWhileShown(QWidget* view)
{
    // The view is the filter's parent and deletes it, so the filter needs no other owner.
    view->installEventFilter(new ShownGate(view, [this](bool on) { SetReporting(on); }));
    // Reporting resumes once the view is gone; otherwise a view destroyed while hidden would leave
    // it off for good.
    connect(view, &QObject::destroyed, this, [this] { SetReporting(true); });
    // The filter sees only later events, so the present state is applied here.
    SetReporting(view->isVisible());
}

bool GlobalSpeedCalculator::IsReporting() const
{
    return timer_ && timer_->isActive();
}

void GlobalSpeedCalculator::SetReporting(bool on)
{
    if (reporting_ == on)
        return;
    reporting_ = on;
    if (!timer_)
        return; // StartOnOwnThread is still to come and reads the flag
    if (!on) {
        timer_->stop();
        return;
    }
    // The view shows the rate since the last report at once, not what it
    // showed when it was hidden.
    Report();
    timer_->start(IntervalMs());
}

UTILS_TIMING_DEFINE(GlobalSpeedCalculator::Timing)

int GlobalSpeedCalculator::IntervalMs()
{
    // Kept between 1 ms and one hour, which also makes the cast to int fit.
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
    // The floor of one millisecond avoids a division by zero when two reports fall together. For
    // example, 250000 bytes in 2 seconds give 125000 bytes per second, shown as 1.00Mbps.
    const double seconds = std::max(1e-3, std::chrono::duration<double>(now - lastReport_).count());
    lastReport_ = now;
    // Reading and zeroing is one step, so bytes added meanwhile count towards the next report
    // instead of being lost.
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
