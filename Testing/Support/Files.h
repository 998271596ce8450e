#pragma once
// Test files: write one (its folder made first; a failure to open it fails
// the test) and read one back (empty when it cannot be read).
#include <QByteArray>
#include <QString>

namespace TestKit {

void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

} // namespace TestKit
