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

// The folder a fetched cloud-analysis result goes into, and where the next
// list finds it again: the task's "save_dir" on this machine when that is
// one of our task folders (TaskFolders::CheckOwnFolder), else a folder of
// ours in the cloud-analysis folder named after the task id. Empty when
// neither gives a folder (no save folder of ours and an empty id).
QString FetchFolder(const QString& saveDir, const QString& taskId);
// The task id as a plain folder name: only letters, digits, "-" and "_"
// kept, the others "_"; an id that had to change, or is longer than 64
// characters, is cut to 64 and followed by "_" and a short hash of the whole
// id, so two ids never share a folder. Empty for an empty id.
QString PlainName(const QString& taskId);

} // namespace Model::TaskFiles
