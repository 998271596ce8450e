#pragma once
// Test files: write one (its folder made first; a failure to open or fill it
// fails the test) and read one back (empty when it cannot be read); the whole of a
// folder for before/after comparisons.
#include <QByteArray>
#include <QMap>
#include <QString>

namespace TestKit {

void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
// Everything under `root`, hidden entries too, links not followed: relative
// path -> "dir", "file:" + content or "link:" + target.
QMap<QString, QByteArray> Tree(const QString& root);

} // namespace TestKit
