#pragma once

#include <QString>

namespace TestKit {

// Points the registry store, the data root, Settings, the data-protection key,
// the XDG folders, TMPDIR and HOME at a private temporary folder, so a test
// never touches a user's files and tests can run side by side; child
// processes inherit them. Called by the test main before anything else; the
// folder is removed when the process ends.
void PrepareTestRoots();

// Tells tests where the build, the application folder, the sources and the
// object-storage fixture's state file are (unless the environment says).
void PrepareBuildFolders();

// The private folder of this test process.
QString TestRoot();

} // namespace TestKit
