#pragma once
// Module-wide helpers: the upload-in-progress check, the parent of the
// module's dialogs and the check for a new package of the 3ds Max scripts.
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
// True when a new script package was downloaded, verified and unpacked.
// Until the script updater is part of the module it answers "no update".
bool checkScriptUpdate();
// The application folder, against which the 7-Zip program, the script
// package, "_cache" and "maxscript" resolve: the executable's folder unless a
// test has redirected it.
QString applicationDir();
// Test seam: redirects applicationDir (an empty text restores it).
void setApplicationDir(const QString& folder);

} // namespace Functions
