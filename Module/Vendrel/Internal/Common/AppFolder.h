#pragma once
// The application folder: where the module finds what ships beside the
// program (the 3ds Max start-up script, the analyser program, the scripts).
// The folder of the running program, unless a test points it elsewhere.
#include <QString>

// The folder, without a trailing "/".
QString AppFolder();
// Points AppFolder() at `folder`; an empty text goes back to the program's
// own folder. For tests.
void SetAppFolder(const QString& folder);
