#pragma once
// The task folders this client makes, and so the only folders it writes a
// fetched result into, takes from a local process (local RPC commands 2 and
// 3) or removes after an upload. A folder named by the service or by a local
// process is touched only when its path has one of these forms and, where
// it exists, it is this user's own: it and every folder on the way from its
// place are owned by this user and not writable by others (FolderOwner), so
// another user of the machine can neither hand over a folder of theirs nor
// swap one of ours after the check.
#include <QString>

#include <expected>

namespace TaskFolders {

// "C:/ProgramData/Kestrune/projects" on this machine: the DCC scripts make
// their scratch folders in its sub-folders.
QString ProjectsFolder();
// The sub-folder of the projects folder that holds the cloud analyses.
QString CloudAnalysisFolder();
// Where the task editor makes the folders of cloned tasks.
QString CloneFolder();

// Whether the folder must exist: a folder handed over by a local process
// must; one that is removed after an upload may be gone already (a cloud
// analysis's folder is gone once it is uploaded).
enum class Presence { MayBeGone, Exists };

// The path, cleaned ("\" read as "/", no "." parts, no trailing "/"), when
// it is absolute, has no ".." part and names a folder "vendrel_*" directly
// in the temporary folder, directly in a sub-folder of the projects folder
// (the cloud-analysis folder among them) or directly in the clone folder;
// where the folder and that projects sub-folder exist they are real folders
// of this user's (FolderOwner::CheckBelow from the temporary, projects or
// clone folder). Otherwise why not.
std::expected<QString, QString> CheckOwnFolder(const QString& path, Presence presence = Presence::MayBeGone);

} // namespace TaskFolders
