#pragma once
// Removes the scratch task folders ("vendrel_*") that no job uses any more:
// those one level inside the sub-folders of the projects folder and those in
// the temporary folder. Links are never followed.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace CacheCleaner {

// The folders jobs still use, normalised (see Normalised): the result folder
// of every analysis job and the task folder of every upload job listed.
QStringList InUseFolders();
// Every "\" as "/", with one "/" at the end.
QString Normalised(QString path);
// The candidate folders, normalised: "vendrel_*" folders directly inside a
// sub-folder of "C:/ProgramData/Kestrune/projects" and in the temporary folder.
QStringList Candidates();
// Removes the candidates that are not in `inUse` (exact comparison); the
// size of the folders actually removed, in bytes.
std::int64_t Clean(const QStringList& inUse);
// "-" for nothing, else the size in K, M, G or T with two decimals.
QString SizeText(std::int64_t bytes);

} // namespace CacheCleaner
