#pragma once
// Whether files can be made in a folder: a probe file is created and removed
// again. Mode bits alone say little (root passes them, while an immutable
// folder, a read-only mount or an access list still refuses it).
#include <expected>

#include <QString>

namespace writableFolder {

// Nothing when a file could be made in `folder`; else the reason, for the
// user ("无法写入文件夹 ..." with the system's cause).
std::expected<void, QString> check(const QString& folder);

} // namespace writableFolder
