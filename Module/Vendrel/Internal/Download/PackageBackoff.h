#pragma once
// The pause of the automatic download before it fetches a failed package
// again. The service offers a failed package anew at every poll; without a
// pause one that fails for good (a result folder that cannot be written)
// would be fetched every few seconds for as long as the customer is signed
// in. The pause starts at the timing's first retry pause and doubles, up to
// its limit, while the package fails the same way; a package that fails
// otherwise starts again from the first pause, and one that arrives is
// forgotten. Safe from every thread.
#include <QMap>
#include <QString>

#include <chrono>
#include <mutex>

namespace Download {

class PackageBackoff {
public:
    using Clock = std::chrono::steady_clock;

    // True while the package's pause runs.
    bool Waiting(const QString& slaveId, Clock::time_point now) const;
    // The package failed for `reason`; returns the pause it now waits.
    std::chrono::milliseconds Failed(const QString& slaveId, const QString& reason, Clock::time_point now);
    void Succeeded(const QString& slaveId);
    void Clear();

private:
    struct Entry {
        QString reason;
        std::chrono::milliseconds pause{0};
        Clock::time_point until;
    };

    mutable std::mutex mutex;
    QMap<QString, Entry> entries;
};

} // namespace Download
