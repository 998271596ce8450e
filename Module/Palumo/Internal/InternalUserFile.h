#pragma once
// The internal-user file "C:/userdata.json" (under the data root here). It
// marks the machine's user as internal, which sends `isInternal` at sign-in
// and drops the download quota and the usage reports; so it counts only when
// only an administrator could have put it there: owned by root and writable
// by no one else.
#include <QString>

#include <optional>

namespace InternalUserFile {

// Where the file is looked for.
QString Path();
// The file's region ("oss_area", 0 when absent or not a number) when the file
// counts, nothing otherwise.
std::optional<int> Read(const QString& path);

} // namespace InternalUserFile
