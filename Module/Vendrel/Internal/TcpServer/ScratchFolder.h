#pragma once
// The folders that commands 2 and 3 accept from a local process: they are
// uploaded to the account and then removed, so only the scratch folders the
// DCC scripts make may come this way.
#include <QString>

#include <expected>

namespace LocalRpc {

// The folder cleaned ("\" read as "/", no "." or ".." parts, no trailing
// "/") when it is an existing real folder (not a link) named "vendrel_*"
// directly in the temporary folder or directly in a real sub-folder (not a
// link) of the projects folder; otherwise why not.
std::expected<QString, QString> CheckScratchFolder(const QString& sent);

} // namespace LocalRpc
