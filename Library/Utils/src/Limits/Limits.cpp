/*
 * Supplies size and count limits that Settings can override, falling back to a built-in value or
 * to Unpack's own defaults.
 */
#include "Utils/Limits.h"

#include "Utils/Settings.h"

#include <Unpack/Unpack.h>

namespace Limits {

namespace {

const QString kGroup = QStringLiteral("Limits");

// A value that is missing, not a number, zero or negative gives the fallback, so a bad setting
// cannot switch a limit off.
qint64 Read(const QString& key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = Settings::Instance()->Get(kGroup, key).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

qint64 HttpBodyBytes()
{
    // 256 << 20 is 268435456 bytes, or 256 MiB.
    return Read(QStringLiteral("HttpBodyMaxBytes"), qint64(256) << 20);
}

qint64 ArchiveBytes()
{
    return Read(QStringLiteral("ArchiveMaxBytes"), Unpack::Limits{}.maxBytes);
}

qint64 ArchiveEntries()
{
    return Read(QStringLiteral("ArchiveMaxEntries"), Unpack::Limits{}.maxEntries);
}

} // namespace Limits
