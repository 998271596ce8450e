#pragma once
// The files of a task folder and the paths written into them. A task folder
// carries one scene from its analysis to its upload; the DCC scripts, the
// analysis jobs, the task editor, the upload and the service all read it.
//
// A path entry is {"Local": the file on this machine, "Server": where the
// file goes on the service side}. The service knows Windows paths: a drive
// path "D:/a/b" goes to "/D/a/b", a network path "//host/share/x" to
// "/unc/host/share/x". A local path of this system already begins with "/"
// and keeps it, without a second one.
#include <QString>

#include <expected>

namespace Model::TaskFiles {

// The task description: scene, cameras or layers, render settings.
inline constexpr char kTaskInfo[] = "taskInfo.json";
// The groups of files to upload.
inline constexpr char kUpload[] = "upload.json";
// The analysis verdict: errors and warnings.
inline constexpr char kTips[] = "tips.json";
// Path entries of the customer's further files, and of V-Ray light maps.
inline constexpr char kOtherFiles[] = "OtherFiles";
inline constexpr char kLightMapFiles[] = "LightMapFiles";
inline constexpr char kClientRecord[] = "clientRecord.json";
// The package of a fetched cloud result while it downloads, and the marker
// left once it is unpacked.
inline constexpr char kPackage[] = "pkg.zip";
inline constexpr char kLock[] = "lock";

// The scene and asset files of a cloud analysis: every ":" dropped.
QString CloudServerPath(const QString& local);
// The customer's further files: every ":/" becomes "/".
QString OtherFileServerPath(const QString& local);
// Light maps: a network path goes under "/unc", any other as a cloud file.
QString LightMapServerPath(const QString& local);

// The folder on this machine of a service task's "save_dir", which names a
// folder on the customer's machine in Windows form ("D:/results/x" or
// "D:\results\x", mapped under the data root) or a local absolute path.
// Empty when it names none here: empty, relative, or a network path.
QString SaveDirFolder(const QString& saveDir);

// The folder that holds a fetched cloud-analysis result ("lock" in it), as
// the next list finds it again: the task's "save_dir" on this machine when
// that is an existing task folder of ours (TaskFolders::CheckOwnFolder),
// else a folder that MakeFetchFolder made for the task id. Empty when there
// is none.
QString FetchFolder(const QString& saveDir, const QString& taskId);
// A folder to fetch the result into: the task's "save_dir" on this machine
// when that has the form of one of our task folders and is either made now
// (mode 0700) or there already as this user's own; else a new folder
// "vendrel_task_<id>_XXXXXX" in the cloud-analysis folder, made with a fresh
// random name (mkdtemp, mode 0700), so a folder that someone else made
// first is never used. Why not, when neither can be had (an empty id).
std::expected<QString, QString> MakeFetchFolder(const QString& saveDir, const QString& taskId);
// The task id as a plain folder name: only letters, digits, "-" and "_"
// kept, the others "_"; an id that had to change, or is longer than 64
// characters, is cut to 64 and followed by "_" and a short hash of the whole
// id, so two ids never share a folder. Empty for an empty id.
QString PlainName(const QString& taskId);

} // namespace Model::TaskFiles
