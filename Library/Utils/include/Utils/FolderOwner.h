#pragma once
// Whether a folder that a local process hands over is this user's own. The
// client uploads such a folder and later removes it; in a folder every user
// can write (the system temporary folder) another user could have made it,
// or could swap it for a link after the check, through a folder of theirs
// on the way.
#include "Utils/UtilsExport.h"

#include <QString>

#include <expected>

namespace FolderOwner {

// Every folder from the first one below `root` down to `folder` itself is a
// real folder (not a link), owned by this process's effective user and not
// writable by others; writable by the group is fine (the DCC scripts run
// under umask 002). `root` itself is taken as it is: the temporary folder
// belongs to root, and its sticky bit keeps others from renaming what is in
// it. `folder` must lie strictly below `root` (by its cleaned path, or below
// `root` with its links resolved). The folders are opened one by one from
// `root`, never through a link. Otherwise why not.
UTILS_EXPORT std::expected<void, QString> CheckBelow(const QString& root, const QString& folder);

} // namespace FolderOwner
