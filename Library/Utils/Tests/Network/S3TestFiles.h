#pragma once

#include <QByteArray>
#include <QString>

#include "MotoFixture.h"
#include "Utils/S3.h"

namespace NetTest {

// Writes `size` bytes of a repeatable pattern (seeded) in blocks.
bool WritePatternFile(const QString& path, qint64 size, quint32 seed);
// Lower-case hex MD5 of a file; empty when it cannot be read.
QByteArray FileMd5(const QString& path);

// The store's key (path-style), at its own endpoint or at `endpoint`.
S3::Auth::Type StoreAuth(const TestKit::StoreState& state, const QString& endpoint = QString());
// Timing for the stores of the kit: files of 6 MiB and more go up in parts
// of 5 MiB (the smallest a store takes), with short pauses.
S3::Timing SmallParts();

} // namespace NetTest
