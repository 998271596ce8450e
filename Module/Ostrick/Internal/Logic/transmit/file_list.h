#pragma once
// The temporary folder of a submission: its file list "maps/clientRecord.json"
// (written on the first attempt, proved on a retry and by the upload that
// follows a packing) and its guarded removal.
#include <string>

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
// Whether the steps may write into the entry's temporary folder or remove it:
// a folder the local RPC server accepted, still the same real folder, or a
// model conversion's own folder. Any other is logged as a WARNING.
bool isSubmissionFolder(const UploadEntry& entry);
// The failure cause of a submission whose folder is no longer its own.
std::string foreignFolderError(const UploadEntry& entry);
// Deletes the entry's temporary folder when `isSubmissionFolder` holds; any
// other is kept. True when it was deleted.
bool removeTemporaryFolder(const UploadEntry& entry);

} // namespace transmit
