#pragma once
// Stateless path and file helpers of the module. Paths may use "/" or "\" as
// Qt accepts them. Failures come back as false (or an empty text), with an
// error text where the function takes one (a null pointer skips it).
#include <functional>

#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace fileutil {

// Joins parts with "/": "\" become "/", one slash is trimmed at the end of
// the first part and at each end of a later part, empty later parts are
// skipped. A single part keeps a trailing "/".
QString joinPath(const QStringList& parts);
// Absolute path of the folder that holds the path.
QString dirPath(const QString& path);
// Last segment with every dot.
QString fileName(const QString& path);
// Last segment up to its last dot.
QString baseName(const QString& path);
bool exists(const QString& path);
// False (size untouched) when nothing is there.
bool fileSize(qint64* size, const QString& path);
// MD5 of the file as 32 lower-case hex digits, streamed in 20,480-byte blocks;
// false (md5 untouched) when the file cannot be opened or a read fails.
bool fileMd5(QString* md5, const QString& path);
// Creates the folder and its parents; true when it exists afterwards.
bool mkpath(const QString& path);
// Deletes a file or a folder with its content. A symbolic link is removed as
// a link: what it points to stays; a folder goes through
// FileSystem::RemoveDir, so no link inside, even one swapped in meanwhile,
// is followed. Paths shorter than 4 characters (a drive root) are refused.
bool remove(const QString& path);
// Copies over whatever is at the target (a folder goes with its content).
bool copyFile(const QString& source, const QString& target, QString* error);
// Hands every file under root to the visitor, folders first as met in name
// order; false from the visitor ends the listing of that folder only. Hidden
// names are left out. Linked folders are not entered, so a link cycle ends; a
// linked file is handed over only when it resolves to a file inside root (a
// link to a key file elsewhere must not travel with the folder). A link at
// root itself is resolved; below it the walk goes from folder descriptors
// (FileSystem::Walk), so nothing swapped in meanwhile leads out.
void walkDir(const QString& root, const std::function<bool(const QFileInfo&)>& visitor);

} // namespace fileutil
