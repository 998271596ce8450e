/*
 * Formats rates, sizes and progress as text and registers the shared Speed pointer with Qt's type
 * system. Rates are given in bits with steps of 1000, sizes in bytes with steps of 1024, and
 * negative input counts as zero.
 */
#include "Utils/Sync/Speed.h"

#include <QCoreApplication>

#include <algorithm>

namespace Sync {

QString Speed::FormatRate(double bytesPerSecond)
{
    // For example, 1500 bytes per second are 12000 bits, shown as 12.00Kbps.
    const double bits = std::max(0.0, bytesPerSecond) * 8.0;
    if (bits >= 1000.0 * 1000.0 * 1000.0)
        return QString::number(bits / 1e9, 'f', 2) + "Gbps";
    if (bits >= 1000.0 * 1000.0)
        return QString::number(bits / 1e6, 'f', 2) + "Mbps";
    return QString::number(bits / 1e3, 'f', 2) + "Kbps";
}

QString Speed::FormatSize(std::int64_t bytes)
{
    const double b = static_cast<double>(std::max<std::int64_t>(0, bytes));
    if (b >= 1024.0 * 1024.0 * 1024.0)
        return QString::number(b / (1024.0 * 1024.0 * 1024.0), 'f', 2) + "GB";
    if (b >= 1024.0 * 1024.0)
        return QString::number(b / (1024.0 * 1024.0), 'f', 2) + "MB";
    if (b >= 1024.0)
        return QString::number(b / 1024.0, 'f', 2) + "KB";
    return QString::number(static_cast<qint64>(b)) + "B";
}

QString Speed::FormatProgress(std::int64_t done, std::int64_t total)
{
    if (total <= 0)
        return FormatSize(done);
    return FormatSize(done) + "/" + FormatSize(total);
}

std::int32_t Speed::Percent(std::int64_t done, std::int64_t total)
{
    if (total <= 0 || done <= 0)
        return 0;
    if (done >= total)
        return 100;
    // Multiplying in floating point keeps a large byte count from overflowing. The cast truncates,
    // so 199 of 200 gives 99, and 100 is returned only when done reaches total.
    return static_cast<std::int32_t>((static_cast<long double>(done) * 100) / total);
}

namespace {

void RegisterSpeedType()
{
    // One type under three spellings, because Qt looks up queued signal arguments by the name
    // written in the signature.
    qRegisterMetaType<Sync::Speed::Type>("Sync::Speed::Type");
    qRegisterMetaType<Sync::Speed::Type>("std::shared_ptr<Sync::Speed>");
    qRegisterMetaType<Sync::Speed::Type>("Speed::Type");
}

} // namespace

// Runs when the library loads, before any queued signal can need it.
Q_CONSTRUCTOR_FUNCTION(RegisterSpeedType)

} // namespace Sync
