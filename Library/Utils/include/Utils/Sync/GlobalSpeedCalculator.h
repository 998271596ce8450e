#pragma once

#include "Utils/Timing.h"
#include "Utils/UtilsExport.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

class QTimer;
class QWidget;

namespace Sync {

// The process-wide upload and download rates. Add*Size may be called from any
// thread; a timer on the GUI thread turns the sums into rate texts every
// interval and emits them (connect with the automatic type). The texts read
// "0.00Kbps" until bytes move.
class UTILS_EXPORT GlobalSpeedCalculator : public QObject {
    Q_OBJECT
public:
    struct UTILS_EXPORT Timing : Utils::Timing<Timing> {
        // Read at every report: a change applies from the next report on.
        std::chrono::milliseconds reportInterval{1000};
        UTILS_TIMING_STORE(Timing);
    };

    static GlobalSpeedCalculator* Instance();

    void AddUploadedSize(std::int64_t bytes);
    void AddDownloadedSize(std::int64_t bytes);

    // The last texts emitted ("0.00Kbps" before the first report).
    QString UploadText() const;
    QString DownloadText() const;

    // GUI thread. From now on the rates are reported only while `view` (what
    // shows them) is on show: a hidden view makes the timer only wake the
    // process. Shown again, the rate since the last report comes at once.
    // Once `view` is gone, reports run all the time again.
    void ReportWhileShown(QWidget* view);
    // Whether the report timer runs.
    bool IsReporting() const;

signals:
    void SglUploadNetSpeed(const QString& text);
    void SglDownloadNetSpeed(const QString& text);

private:
    GlobalSpeedCalculator();
    void StartOnOwnThread();
    void SetReporting(bool on);
    void Report();
    static int IntervalMs();

    std::atomic<std::int64_t> uploaded_{0};
    std::atomic<std::int64_t> downloaded_{0};
    std::chrono::steady_clock::time_point lastReport_;
    mutable std::mutex textMutex_;
    QString uploadText_;
    QString downloadText_;
    QTimer* timer_ = nullptr;
    bool reporting_ = true; // GUI thread
};

} // namespace Sync
