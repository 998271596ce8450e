#pragma once
// The one walker of folder trees: every step goes from a folder's own
// descriptor (openat, fstatat and unlinkat without following links), a
// sub-folder is entered only when it is still the folder that was listed and
// on the same file system, and a link is never followed out of the tree. So
// a name swapped meanwhile for a link (by another user who can write in the
// folder) leads neither a removal nor a reader anywhere else.
#include "Utils/FileSystem.h"

#include <QByteArray>
#include <QString>

#include <expected>

namespace FileSystem::TreeWalk {

// Deepest folder level a walk or removal goes to (each level holds one
// descriptor); deeper trees fail with a clear text instead.
constexpr int kMaxDepth = 256;

// Removes `path` and everything below it. A link at `path` goes as a link;
// nothing there is no error.
std::expected<void, QString> Remove(const QString& path);

// Hands every regular file below `dir` to `visitor` (links only when they
// resolve, through the tree's descriptors, to a regular file inside it). A
// link at `dir` itself is refused.
std::expected<void, QString> Walk(const QString& dir, const FileVisitor& visitor, const WalkOptions& options);

} // namespace FileSystem::TreeWalk
