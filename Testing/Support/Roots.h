#pragma once
// Private folders for a run that must not touch a user's files: the registry
// store, the data root, Settings, the data-protection key, the XDG folders,
// TMPDIR and HOME all point under one root; child processes inherit them.
#include <QString>

namespace TestKit {

void PointRootsAt(const QString& root);

} // namespace TestKit
