#pragma once

#include <QMap>
#include <QString>

// Mapped network drives: drive ("Z:") -> remote path ("\\\\server\\share").
// They are read where the user's own hive keeps them: one subkey of
// "HKEY_CURRENT_USER\Network" per drive letter, its "RemotePath" the share.
// Here that hive is the registry stand-in, so a drive put there (by a user,
// an installer or a test) is seen like a mapped one.
namespace Platform::MappedDrives {

// The current drives, keyed by upper-case drive ("Z:"); a drive without a
// "RemotePath" maps to an empty path.
QMap<QString, QString> List();

// "Z:/x" -> "\\\\server\\share/x" when Z: is mapped; otherwise the path as given.
QString Resolve(const QString& path);

} // namespace Platform::MappedDrives
