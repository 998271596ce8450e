#pragma once

#include "Utils/UtilsExport.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace Sync {

// One progress report of a transfer, handed to speed callbacks by shared
// pointer. Texts are UTF-8.
struct UTILS_EXPORT Speed {
    using Type = std::shared_ptr<Speed>;

    std::int64_t totalSize = 0;       // bytes in all; 0 when unknown
    std::int64_t transferredSize = 0; // bytes done so far
    std::int32_t increment = 0;       // bytes since the previous report
    std::int32_t percent = 0;         // 0 to 100
    std::string progressText;         // e.g. "1.50MB/3.00MB"
    std::string speedText;            // e.g. "12.00Kbps"

    static Type New() { return std::make_shared<Speed>(); }

    // "0.00Kbps", "1.25Mbps", ... from bytes per second (bits shown).
    static QString FormatRate(double bytesPerSecond);
    // "512B", "1.50KB", "2.00MB", "1.00GB".
    static QString FormatSize(std::int64_t bytes);
    // "done/total" in FormatSize form; just "done" when total is unknown.
    static QString FormatProgress(std::int64_t done, std::int64_t total);
    // 0..100, clamped; 0 when total is unknown.
    static std::int32_t Percent(std::int64_t done, std::int64_t total);
};

} // namespace Sync

// Registered with the meta-type system by the library at load time, under
// both "Sync::Speed::Type" and "std::shared_ptr<Sync::Speed>", so queued
// signals may carry it.
Q_DECLARE_METATYPE(Sync::Speed::Type)
