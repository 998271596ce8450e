#pragma once
// The temporary folder of a submission: its file list "maps/clientRecord.json"
// (written on the first attempt, proved on a retry and by the upload that
// follows a packing) and its guarded removal.
#include <QString>

#include "Logic/transmit/upload_entry.h"

namespace transmit {

// The folder that holds the entry's package, with "/" separators.
QString temporaryFolder(const UploadEntry& entry);
// "<folder>/maps/clientRecord.json".
QString fileListPath(const QString& folder);
// Writes every file's path (relative, from "/") and size; failures are logged.
void recordFileList(const QString& folder, const QString& listPath);
// True when every listed file exists (a list that is no array lists none).
bool verifyFileList(const QString& folder, const QString& listPath);
// A model conversion (no taskInfo) passes; a first attempt writes the list; a
// retry, or the upload after this attempt's own packing (`afterPacking`),
// needs the list and every file on it; anything else fails.
bool checkFileList(const UploadEntry& entry, bool afterPacking = false);
// Deletes the entry's temporary folder, which a local peer named: only a
// folder inside the cache folder or the system temporary folder (links
// resolved) goes; any other is kept with a WARNING. True when it was deleted.
bool removeTemporaryFolder(const UploadEntry& entry);

} // namespace transmit
