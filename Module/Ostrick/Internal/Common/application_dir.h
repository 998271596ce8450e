#pragma once
// The application folder, against which the 7-Zip program, the scripts and
// "maxscript" resolve: the executable's folder unless a test has redirected
// it. What the module caches (the script package, downloaded pictures) goes
// to the user's cache folder instead (Platform::Paths::CacheDir).
#include <QString>

namespace Functions {

QString applicationDir();
// Test seam: redirects applicationDir (an empty text restores it).
void setApplicationDir(const QString& folder);

} // namespace Functions
