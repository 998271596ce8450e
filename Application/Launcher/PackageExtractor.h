#pragma once

#include <QString>

#include <expected>

namespace Launcher {

// Unpacks a zip package into `targetDir`. Every entry is checked before
// anything is written: no absolute path, drive letter, ".." or link, and the
// resolved path stays inside `targetDir`. Files are written beside their
// targets and renamed into place only when all of them were written; a file
// that replaces another keeps that one's permissions. On a refusal, a broken
// archive or a failed rename the folder stays as it was: replaced files come
// back and folders made for the package go.
std::expected<void, QString> ExtractPackage(const QString& zipPath, const QString& targetDir);

} // namespace Launcher
