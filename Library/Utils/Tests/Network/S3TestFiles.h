#pragma once

#include <QByteArray>
#include <QString>

namespace NetTest {

// Writes `size` bytes of a repeatable pattern (seeded) in blocks.
bool WritePatternFile(const QString& path, qint64 size, quint32 seed);
// Lower-case hex MD5 of a file; empty when it cannot be read.
QByteArray FileMd5(const QString& path);

} // namespace NetTest
