#pragma once
// The folders that local peers hand over for upload (local RPC command 2).
// Any local process may send one, so a folder is taken only when it lies
// strictly inside the cache folder or the system temporary folder, and it
// and every folder on the way down to it there are the user's own
// (FolderOwner::CheckBelow): another user can neither hand over a folder of
// theirs nor swap one of ours after the check;
// the later steps that write into or remove it ask whether the path still
// names the folder accepted then, whatever the cache setting says meanwhile.
#include <expected>

#include <QString>

namespace transmit {

// An absolute path that, cleaned and with links resolved, names an existing
// folder (the path itself no link) strictly inside the cache folder (an
// empty setting meaning the system temporary folder) or the system temporary
// folder, and the folders from below that place down to it are real
// folders of the user's, not writable by others. Gives that folder, links
// resolved, and remembers it as handed over; or the reason of the refusal.
std::expected<QString, QString> acceptHandedOverFolder(const QString& path);
// True while `folder` names an accepted folder with no link on its way.
bool isHandedOverFolder(const QString& folder);
// Forgets an accepted folder (once it has been removed).
void forgetHandedOverFolder(const QString& folder);
// A model conversion's own folder: an "ostrick_*" folder right inside the
// system temporary folder, not a link (it may not exist yet).
bool isOwnConversionFolder(const QString& folder);

} // namespace transmit
