#pragma once
// The task folders this client makes, and so the only folders it writes a
// fetched result into or removes after an upload. A folder named by the
// service or by a local process is touched only when its path has one of
// these forms: the check reads the path's form and place, not whether the
// folder exists (a cloud analysis's folder is gone once it is uploaded).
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

// The path, cleaned ("\" read as "/", no "." parts, no trailing "/"), when
// it is absolute, has no ".." part and names a folder "vendrel_*" directly
// in the temporary folder, directly in a sub-folder of the projects folder
// (the cloud-analysis folder among them) or directly in the clone folder;
// the folder and that projects sub-folder may not be links where they
// exist. Otherwise why not.
std::expected<QString, QString> CheckOwnFolder(const QString& path);

} // namespace TaskFolders
