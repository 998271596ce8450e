#pragma once
// Which folders may be the cache folder. Local RPC command 2 takes any
// folder below the cache folder, uploads it and then removes it, so the
// cache folder may not be the file system's root, a home folder or a folder
// above one: / would hand over /etc, a home folder every document in it.
#include <expected>

#include <QString>

namespace cacheDirRule {

// The text the settings page shows when it refuses a folder.
QString refusalText();

// Refuses "/", the user's home folder ($HOME), every other home folder of
// the machine (the home field of /etc/passwd, the folders in /home, /root)
// and every folder above one of them; by the cleaned path and by the path
// with links resolved. An empty folder (the temporary folder) is fine.
std::expected<void, QString> check(const QString& folder);

} // namespace cacheDirRule
