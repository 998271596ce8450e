#pragma once
// Builds zip or 7z archives with exactly the entries given (names with "..",
// absolute names, links), for tests of unpacking and of packages.
#include <QString>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace TestKit {

struct ArchiveEntry {
    std::string name;
    std::string data;
    mode_t type = S_IFREG;
    std::string link = {}; // symlink target or hard-link name
};

// Writes the archive (a failed write fails the running test).
void MakeArchive(const QString& path, const std::vector<ArchiveEntry>& entries, bool sevenZip = false);

} // namespace TestKit
