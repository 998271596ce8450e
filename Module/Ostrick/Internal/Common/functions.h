#pragma once
// Module-wide helpers: the upload-in-progress check, the parent of the
// module's dialogs and the check for a new package of the 3ds Max scripts.
#include <expected>
#include <functional>

#include <QString>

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
// The application folder, against which the 7-Zip program, the scripts and
// "maxscript" resolve: the executable's folder unless a test has redirected
// it. What the module caches (the script package, downloaded pictures) goes
// to the user's cache folder instead (Platform::Paths::CacheDir).
QString applicationDir();
// Test seam: redirects applicationDir (an empty text restores it).
void setApplicationDir(const QString& folder);

} // namespace Functions
