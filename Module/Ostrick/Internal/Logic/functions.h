#pragma once
// Module-wide helpers: the upload-in-progress check, the parent of the
// module's dialogs and the check for a new package of the 3ds Max scripts.
#include <expected>
#include <functional>

#include <QString>

// applicationDir and its seam sit below, beside the 7-Zip driver that needs them.
#include "Common/application_dir.h"

class QWidget;

namespace Functions {

// The held check, replaced by setUploadingChecker; empty at load.
extern std::function<bool()> uploadingChecker;

void setUploadingChecker(std::function<bool()> check);
// The held check's answer; false while none is held.
bool isUploading();
// The module root widget (Controller::instance()->root).
QWidget* rootWidget();
enum class ScriptUpdate { Installed, UpToDate };
// Asks the maker's web service for a newer 3ds Max script package: Installed
// when one was downloaded, verified against the reply's MD5 and handed to
// installScriptUpdate (whatever the unpacking gave), UpToDate when the
// service has none, the reason when the query, the download or the check
// failed. One check runs at a time.
std::expected<ScriptUpdate, QString> checkScriptUpdateOutcome();
// The periodic job's form: true only for Installed.
bool checkScriptUpdate();
// Unpacks a downloaded package over "oskscripts/3dsMax" when its MD5 equals
// the recorded one, then deletes the package and its record.
void installScriptUpdate();
// Deletes the module's "ostrick_*" folders in the system temporary folder.
void clearCache();

} // namespace Functions
