#pragma once

#include <QMap>
#include <QString>

#include <functional>

// Mapped network drives: drive ("Z:") -> remote path ("\\\\server\\share").
// This system has none of its own, so the list comes from a provider that is
// empty unless one is set (tests fill it).
namespace Platform::MappedDrives {

using Provider = std::function<QMap<QString, QString>()>;

// The current drives, keyed by upper-case drive ("Z:").
QMap<QString, QString> List();

// "Z:/x" -> "\\\\server\\share/x" when Z: is mapped; otherwise the path as given.
QString Resolve(const QString& path);

// Replaces the provider; an empty function restores the empty one.
void SetProvider(Provider provider);
// A provider that returns `drives` (keys like "z" or "Z:" are accepted).
void SetForTesting(const QMap<QString, QString>& drives);

} // namespace Platform::MappedDrives
